// Where an export's copies of slides name the open deck's pictures: on the
// program's own scheme, below one path, instead of carrying each picture's
// bytes as a data address (a picture of 0.4 MB was 0.5 MB of address text
// for both processes of the web engine to read, several times a slide).
// The page scheme hands a request below the path to the host's
// `read_deck_picture`, which answers only for the copies it made.
#pragma once

#include <string_view>

namespace ovra {

inline constexpr std::string_view kDeckPicturesOrigin = "ovra-app://localhost";
inline constexpr std::string_view kDeckPicturesPath = "/.deck/";

}  // namespace ovra
