// Files cross the page channel in pieces. A page puts a file's base64 text
// piece by piece before the call that names it, and takes a large answer
// back piece by piece, so that no one turn of the window thread (and no one
// message between the processes) carries a whole file: a 50 MB package as
// one script string held the window for half a second each way.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ovra::window {

// The channel's own two requests, answered by the shell itself.
inline constexpr std::string_view kPutPiece = "channel|put";
inline constexpr std::string_view kTakePiece = "channel|take";

// Base64 characters in one piece: 3 MiB of bytes, a multiple of 4.
inline constexpr size_t kPieceChars = size_t{4} << 20;

// What one view's page is putting and has yet to take. Used on the window
// thread only.
class BytePieces {
 public:
  // Adds a piece of text to what the page puts under `id`.
  void put(uint64_t id, std::string_view piece);
  // The whole text put under `id`, taken out; none when nothing was put.
  std::optional<std::string> take_put(uint64_t id);

  // Holds an answer's text for the page to take; its id.
  uint64_t hold(std::string text);
  // The piece of held answer `id` that starts at `at`, kPieceChars long at
  // most; the answer is let go with its last piece. None when no such
  // answer is held or `at` is not where a piece starts.
  std::optional<std::string> take_piece(uint64_t id, size_t at);

  // Everything dropped: the page that put and held it has gone.
  void clear();
  size_t held() const { return held_.size(); }
  size_t putting() const { return puts_.size(); }

 private:
  std::map<uint64_t, std::string> puts_;
  std::map<uint64_t, std::string> held_;
  uint64_t next_ = 1;
};

// "P{id}:{bytes}:{chars}": an answer of `bytes` bytes held as `chars`
// base64 characters, to be taken in pieces.
std::string encode_pieces_reply(uint64_t id, size_t bytes, size_t chars);
// "T" + a piece of text.
std::string encode_text_reply(std::string_view text);

}  // namespace ovra::window
