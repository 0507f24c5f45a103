// The merged ppt/presentation.xml: the stored presentation part with a new
// slide list (ids from 256), a notes master list when the notes master
// came from the export, no custom shows, and the export's sections in place
// of the stored ones. Everything else stays byte for byte as stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra::pptx {

std::string merge_presentation_part(std::string stored, std::string_view exported,
                                    const std::vector<std::string>& slide_ids,
                                    const std::optional<std::string>& notes_master_id);

}  // namespace ovra::pptx
