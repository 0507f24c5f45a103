// The document properties every exported PowerPoint or PDF file carries:
// the deck's title and author, when the file was made and last changed,
// the program that wrote it and, while names in documents are on, who
// saved it. Stamping never costs an export: a failure is one warning line
// and the file is written as the page made it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "ovra/app_state.h"

namespace ovra {

// The bytes to write at `target`: stamped for a ".pptx" or ".pdf" path (the
// extension in any letter case), unchanged for any other. The caller holds
// the state's lock; the deck is only read.
std::string stamp_export_properties(const AppState& state, std::string_view target, std::string bytes,
                                    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Whether stamp_export_properties rewrites what is written at `target`.
bool stamps_export(std::string_view target);

}  // namespace ovra
