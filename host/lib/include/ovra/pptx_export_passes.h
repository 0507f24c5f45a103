// The two commands a PowerPoint export calls on the package the page built,
// before the stored source is merged back: transitions, advance times and
// live fields, then review comments. Neither reads or writes a file, takes
// a lock or looks at the open deck; a failure leaves the page its bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ovra/command_call.h"
#include "ovra/deck_records.h"
#include "ovra/result.h"

namespace ovra {

// add_pptx_transitions {data, transitions, advanceMs}: entry k of each list
// belongs to slide part k + 1.
Result<Bytes> add_pptx_transitions(Bytes data, std::vector<std::optional<std::string>> transitions,
                                   std::vector<std::optional<uint32_t>> advance_ms);

// add_pptx_comments {data, comments}: one list per slide of the file.
Result<Bytes> add_pptx_comments(Bytes data, std::vector<std::vector<Out>> comments);

}  // namespace ovra
