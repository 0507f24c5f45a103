#include "ovra/window/byte_pieces.h"

#include <charconv>
#include <utility>

namespace ovra::window {

void BytePieces::put(uint64_t id, std::string_view piece) { puts_[id].append(piece); }

std::optional<std::string> BytePieces::take_put(uint64_t id) {
  auto found = puts_.find(id);
  if (found == puts_.end()) return std::nullopt;
  std::string text = std::move(found->second);
  puts_.erase(found);
  return text;
}

uint64_t BytePieces::hold(std::string text) {
  const uint64_t id = next_++;
  held_.emplace(id, std::move(text));
  return id;
}

std::optional<std::string> BytePieces::take_piece(uint64_t id, size_t at) {
  auto found = held_.find(id);
  if (found == held_.end() || at % kPieceChars != 0 || at >= found->second.size()) return std::nullopt;
  std::string piece = found->second.substr(at, kPieceChars);
  if (at + piece.size() >= found->second.size()) held_.erase(found);
  return piece;
}

void BytePieces::clear() {
  puts_.clear();
  held_.clear();
}

namespace {

std::string decimal(uint64_t n) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  return std::string(digits, end);
}

}  // namespace

std::string encode_pieces_reply(uint64_t id, size_t bytes, size_t chars) {
  return "P" + decimal(id) + ":" + decimal(bytes) + ":" + decimal(chars);
}

std::string encode_text_reply(std::string_view text) { return "T" + std::string(text); }

}  // namespace ovra::window
