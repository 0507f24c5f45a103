// Files cross the page channel in pieces. A page puts a file's base64 text
// piece by piece before the call that names it, and takes a large answer
// back piece by piece, so that no one turn of the window thread (and no one
// message between the processes) carries a whole file: a 50 MB package as
// one script string held the window for half a second each way.
//
// Pieces live no longer than the call they belong to: what a call names is
// taken with it, all or nothing; what a page gave up on, half put or half
// taken, it lets go of by name; and what it puts is bounded, so a page that
// never calls cannot fill the program.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/result.h"

namespace ovra::window {

// The channel's own requests, answered by the shell itself.
inline constexpr std::string_view kPutPiece = "channel|put";
inline constexpr std::string_view kTakePiece = "channel|take";
inline constexpr std::string_view kDropPieces = "channel|drop";
// Under automation only: how many puts and answers a view's page has open.
inline constexpr std::string_view kCountPieces = "channel|count";

// Base64 characters in one piece: 3 MiB of bytes, a multiple of 4. The
// page is told this size with the rest of its facts.
inline constexpr size_t kPieceChars = size_t{4} << 20;

// What a page may have put and not yet called with, over all its calls:
// the base64 text of 1 GiB, as much as a deck package may unpack to.
inline constexpr size_t kMostPutChars = (((size_t{1} << 30) + 2) / 3) * 4;

// What one view's page is putting and has yet to take. Used on the window
// thread only.
class BytePieces {
 public:
  explicit BytePieces(size_t most_put_chars = kMostPutChars) : most_put_chars_(most_put_chars) {}

  // Adds a piece of text to what the page puts under `id`. A piece larger
  // than a piece, or one that takes what the page has put over the bound,
  // is refused, and what was put under `id` goes with it.
  Status put(uint64_t id, std::string_view piece);
  // The whole texts put under `ids`, in order, taken out; when one of them
  // was never put, none is given and all of them are let go.
  Result<std::vector<std::string>> take_puts(const std::vector<uint64_t>& ids);
  // What was put under `ids` and will not be called with.
  void drop_puts(const std::vector<uint64_t>& ids);

  // Holds an answer's text for the page to take; its id.
  uint64_t hold(std::string text);
  // The piece of held answer `id` that starts at `at`, kPieceChars long at
  // most; the answer is let go with its last piece. None when no such
  // answer is held or `at` is not where a piece starts.
  std::optional<std::string> take_piece(uint64_t id, size_t at);
  // A held answer the page will not take (or could not be told of).
  void drop_held(uint64_t id);

  // Everything dropped: the page that put and held it has gone.
  void clear();
  size_t held() const { return held_.size(); }
  size_t putting() const { return puts_.size(); }

 private:
  size_t most_put_chars_;
  std::map<uint64_t, std::string> puts_;
  size_t put_chars_ = 0;
  std::map<uint64_t, std::string> held_;
  uint64_t next_ = 1;
};

// "P{id}:{bytes}:{chars}": an answer of `bytes` bytes held as `chars`
// base64 characters, to be taken in pieces.
std::string encode_pieces_reply(uint64_t id, size_t bytes, size_t chars);
// "T" + a piece of text.
std::string encode_text_reply(std::string_view text);

}  // namespace ovra::window
