/*
 * Keeps long texts that cross the page channel in pieces, in both directions. Pieces put under an
 * id are joined until a call takes them with take_puts; a long answer is held whole and handed out
 * by take_piece. put_chars_ must stay equal to the total size of the texts in puts_, so whatever
 * removes one also lowers the count. There is no lock here.
 */
#include "ovra/window/byte_pieces.h"

#include <charconv>
#include <utility>

namespace ovra::window {

Status BytePieces::put(uint64_t id, std::string_view piece) {
  if (piece.size() > kPieceChars || put_chars_ + piece.size() > most_put_chars_) {
    drop_puts({id});
    return fail(piece.size() > kPieceChars ? "A piece came larger than a piece"
                                           : "A page may hand the host at most 1 GiB at once");
  }
  puts_[id].append(piece);
  put_chars_ += piece.size();
  return {};
}

Result<std::vector<std::string>> BytePieces::take_puts(const std::vector<uint64_t>& ids) {
  // Every id is checked before any text is moved. A refusal drops all the puts the call named, and
  // on success the texts come back in the order of ids, which the caller pairs with its keys.
  for (uint64_t id : ids) {
    if (!puts_.contains(id)) {
      drop_puts(ids);
      return fail("a byte field was not put");
    }
  }
  std::vector<std::string> out;
  out.reserve(ids.size());
  for (uint64_t id : ids) {
    auto found = puts_.find(id);
    // A call naming one put twice is refused as one naming a put never made.
    if (found == puts_.end()) {
      drop_puts(ids);
      return fail("a byte field was not put");
    }
    put_chars_ -= found->second.size();
    out.push_back(std::move(found->second));
    puts_.erase(found);
  }
  return out;
}

void BytePieces::drop_puts(const std::vector<uint64_t>& ids) {
  for (uint64_t id : ids) {
    auto found = puts_.find(id);
    if (found == puts_.end()) continue;
    put_chars_ -= found->second.size();
    puts_.erase(found);
  }
}

uint64_t BytePieces::hold(std::string text) {
  const uint64_t id = next_++;
  held_.emplace(id, std::move(text));
  return id;
}

// Offsets must be whole multiples of kPieceChars inside the text. Handing out the last piece lets
// the text go, so pieces have to be taken from front to back.
std::optional<std::string> BytePieces::take_piece(uint64_t id, size_t at) {
  auto found = held_.find(id);
  if (found == held_.end() || at % kPieceChars != 0 || at >= found->second.size()) return std::nullopt;
  std::string piece = found->second.substr(at, kPieceChars);
  if (at + piece.size() >= found->second.size()) held_.erase(found);
  return piece;
}

void BytePieces::drop_held(uint64_t id) { held_.erase(id); }

// next_ is not reset, so an id from before cannot match a text held later.
void BytePieces::clear() {
  puts_.clear();
  put_chars_ = 0;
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
