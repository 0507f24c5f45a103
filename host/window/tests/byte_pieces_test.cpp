#include <string>

#include <gtest/gtest.h>

#include "ovra/window/byte_pieces.h"

namespace {

using ovra::window::BytePieces;
using ovra::window::kPieceChars;

TEST(BytePieces, WhatThePagePutsIsTakenWholeOnceInTheOrderPut) {
  BytePieces pieces;
  pieces.put(7, "AAEC");
  pieces.put(9, "////");
  pieces.put(7, "/w==");
  EXPECT_EQ(pieces.take_put(7), std::optional<std::string>("AAEC/w=="));
  EXPECT_EQ(pieces.take_put(7), std::nullopt) << "taken once";
  EXPECT_EQ(pieces.take_put(8), std::nullopt) << "never put";
  EXPECT_EQ(pieces.take_put(9), std::optional<std::string>("////"));
  EXPECT_EQ(pieces.putting(), 0u);
}

TEST(BytePieces, AHeldAnswerIsTakenPieceByPieceAndLetGoWithItsLast) {
  struct Case {
    const char* what;
    size_t size;
    std::vector<size_t> pieces;
  };
  const std::vector<Case> cases = {
      {"shorter than a piece", 12, {12}},
      {"one piece exactly", kPieceChars, {kPieceChars}},
      {"a piece and a bit", kPieceChars + 8, {kPieceChars, 8}},
      {"three pieces", 3 * kPieceChars, {kPieceChars, kPieceChars, kPieceChars}},
  };
  for (const auto& c : cases) {
    BytePieces pieces;
    std::string text(c.size, 'A');
    for (size_t i = 0; i < text.size(); i += 97) text[i] = static_cast<char>('a' + (i / 97) % 26);
    const uint64_t id = pieces.hold(text);
    std::string back;
    for (size_t k = 0; k < c.pieces.size(); ++k) {
      auto piece = pieces.take_piece(id, back.size());
      ASSERT_TRUE(piece.has_value()) << c.what << ": piece " << k;
      EXPECT_EQ(piece->size(), c.pieces[k]) << c.what << ": piece " << k;
      back += *piece;
      EXPECT_EQ(pieces.held(), k + 1 < c.pieces.size() ? 1u : 0u) << c.what << ": held after piece " << k;
    }
    EXPECT_EQ(back, text) << c.what;
    EXPECT_EQ(pieces.take_piece(id, 0), std::nullopt) << c.what << ": let go";
  }
}

TEST(BytePieces, APieceIsGivenOnlyWhereOneStartsAndOnlyOfAHeldAnswer) {
  BytePieces pieces;
  const uint64_t id = pieces.hold(std::string(2 * kPieceChars, 'A'));
  EXPECT_EQ(pieces.take_piece(id + 1, 0), std::nullopt) << "no such answer";
  EXPECT_EQ(pieces.take_piece(id, 4), std::nullopt) << "not where a piece starts";
  EXPECT_EQ(pieces.take_piece(id, 2 * kPieceChars), std::nullopt) << "past the end";
  EXPECT_EQ(pieces.held(), 1u) << "a refused take leaves the answer held";
  const uint64_t other = pieces.hold("QQ==");
  EXPECT_NE(other, id) << "each answer its own id";
  pieces.put(1, "AA==");
  pieces.clear();
  EXPECT_EQ(pieces.held(), 0u);
  EXPECT_EQ(pieces.putting(), 0u);
}

TEST(BytePieces, TheAnswerNamesItsIdBytesAndCharacters) {
  EXPECT_EQ(ovra::window::encode_pieces_reply(3, 9000000, 12000000), "P3:9000000:12000000");
  EXPECT_EQ(ovra::window::encode_text_reply("AAEC"), "TAAEC");
}

}  // namespace
