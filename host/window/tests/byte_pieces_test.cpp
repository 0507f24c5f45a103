/*
 * Drives BytePieces, which carries long base64 texts in bounded pieces in both directions. For
 * one, put gathers pieces under an id the caller gives and take_puts hands over the joined texts.
 * For the other, hold keeps an answer under an id it returns, and take_piece gives it out by
 * character offset until the last piece ends it. putting and held count what is still kept, which
 * is how the tests show that nothing is left over.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/window/byte_pieces.h"

namespace {

using ovra::window::BytePieces;
using ovra::Status;
using ovra::window::kPieceChars;

TEST(BytePieces, WhatThePagePutsIsTakenWholeOnceInTheOrderPut) {
  BytePieces pieces;
  ASSERT_TRUE(pieces.put(7, "AAEC"));
  ASSERT_TRUE(pieces.put(9, "////"));
  ASSERT_TRUE(pieces.put(7, "/w=="));
  // The texts come in the order of the ids asked for, 9 before 7, while the two pieces of 7 join
  // in the order they were put.
  auto taken = pieces.take_puts({9, 7});
  ASSERT_TRUE(taken.ok()) << taken.error();
  EXPECT_EQ(*taken, (std::vector<std::string>{"////", "AAEC/w=="}));
  EXPECT_FALSE(pieces.take_puts({7}).ok()) << "taken once";
  EXPECT_EQ(pieces.putting(), 0u);
}

// A call that fails half way leaves nothing behind: one naming a put that
// never came takes none of the others and lets them go; what the page gave
// up on it lets go of by name; a piece over its size, or over what a page
// may have put at once, is refused with what was put under its id.
TEST(BytePieces, PiecesEndWithTheirCallHoweverItEnds) {
  {
    BytePieces pieces;
    ASSERT_TRUE(pieces.put(1, "AAAA"));
    ASSERT_TRUE(pieces.put(3, "BBBB"));
    auto taken = pieces.take_puts({1, 2});
    EXPECT_FALSE(taken.ok());
    EXPECT_EQ(pieces.putting(), 1u) << "the put named goes, the one not named stays";
    EXPECT_FALSE(pieces.take_puts({3, 3}).ok()) << "one put named twice";
    EXPECT_EQ(pieces.putting(), 0u);
  }
  {
    BytePieces pieces;
    ASSERT_TRUE(pieces.put(1, "AAAA"));
    ASSERT_TRUE(pieces.put(2, "BBBB"));
    pieces.drop_puts({2, 5});
    pieces.drop_puts({1});
    EXPECT_EQ(pieces.putting(), 0u);
  }
  {
    // A bound of 12 characters over all ids together: 4 under id 1 and 8 under id 2 fill it. The
    // next 4 would make 16, so put refuses them and lets go of the 4 under id 1, which leaves 8
    // and room for EEEE.
    BytePieces pieces(12);
    ASSERT_TRUE(pieces.put(1, "AAAA"));
    ASSERT_TRUE(pieces.put(2, "BBBB"));
    ASSERT_TRUE(pieces.put(2, "CCCC")) << "exactly the bound";
    Status over = pieces.put(1, "DDDD");
    EXPECT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "A page may hand the host at most 1 GiB at once");
    EXPECT_EQ(pieces.putting(), 1u) << "the refused id goes, the other stays";
    ASSERT_TRUE(pieces.put(3, "EEEE")) << "room again";
    auto taken = pieces.take_puts({2, 3});
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(*taken, (std::vector<std::string>{"BBBBCCCC", "EEEE"}));
  }
  {
    BytePieces pieces;
    ASSERT_TRUE(pieces.put(1, std::string(kPieceChars, 'A')));
    EXPECT_FALSE(pieces.put(1, std::string(kPieceChars + 4, 'A')).ok());
    EXPECT_EQ(pieces.putting(), 0u);
  }
  {
    BytePieces pieces;
    const uint64_t id = pieces.hold(std::string(2 * kPieceChars, 'A'));
    ASSERT_TRUE(pieces.take_piece(id, 0).has_value());
    pieces.drop_held(id);
    pieces.drop_held(id + 1);
    EXPECT_EQ(pieces.held(), 0u);
    EXPECT_EQ(pieces.take_piece(id, kPieceChars), std::nullopt);
  }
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
    // A changing letter at every 97th character marks positions in the otherwise uniform text,
    // which helps the final comparison notice pieces given twice or in the wrong order.
    for (size_t i = 0; i < text.size(); i += 97) text[i] = static_cast<char>('a' + (i / 97) % 26);
    const uint64_t id = pieces.hold(text);
    std::string back;
    for (size_t k = 0; k < c.pieces.size(); ++k) {
      // The offset is simply the number of characters received so far.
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
  // Pieces start at multiples of kPieceChars below the length, here 0 and kPieceChars. Offset 4
  // lies inside the first piece, and the length itself would leave nothing to give.
  EXPECT_EQ(pieces.take_piece(id, 4), std::nullopt) << "not where a piece starts";
  EXPECT_EQ(pieces.take_piece(id, 2 * kPieceChars), std::nullopt) << "past the end";
  EXPECT_EQ(pieces.held(), 1u) << "a refused take leaves the answer held";
  const uint64_t other = pieces.hold("QQ==");
  EXPECT_NE(other, id) << "each answer its own id";
  ASSERT_TRUE(pieces.put(1, "AA=="));
  // clear empties both directions at once: two held answers and one put.
  pieces.clear();
  EXPECT_EQ(pieces.held(), 0u);
  EXPECT_EQ(pieces.putting(), 0u);
}

TEST(BytePieces, TheAnswerNamesItsIdBytesAndCharacters) {
  // P, then the id, the bytes and the characters: 9000000 bytes make 12000000 base64 characters,
  // four for every three. T marks a text given whole.
  EXPECT_EQ(ovra::window::encode_pieces_reply(3, 9000000, 12000000), "P3:9000000:12000000");
  EXPECT_EQ(ovra::window::encode_text_reply("AAEC"), "TAAEC");
}

}  // namespace
