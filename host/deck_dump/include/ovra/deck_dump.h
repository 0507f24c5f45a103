// The text report of a deck ("--dump"): the deck's main fields, every slide
// with its settings, notes, comments and markup, then every other file, text
// files in full and other files as a size and a checksum. Meant to be read
// or compared line by line.
#pragma once

#include <map>
#include <string>

#include "ovra/result.h"

namespace ovra {

// Every file of a deck, by deck-relative name ("/" between folders).
using EntryMap = std::map<std::string, std::string>;

// The report of the deck folder or package at `path`, or the error text.
Result<std::string> dump_deck(const std::string& path);

// Adds every file below `folder` to `map`, named relative to `root`.
Status list_deck_files(const std::string& root, const std::string& folder, EntryMap& map);

// The report for an entry map already in memory; the error is the
// manifest's.
Result<std::string> dump_entries(const EntryMap& entries);

// 64-bit FNV-1a, as 16 lower-case hexadecimal digits.
std::string fnv1a_hex(const std::string& bytes);

}  // namespace ovra
