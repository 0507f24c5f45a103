// The MODEL VIEWER block a slide that shows 3D models carries before its
// last "</body>": one script per model naming the model's sidecar, then the
// deck's copy of the viewer, so that the slide shows its models when it is
// opened straight from disk. Pure text functions; they never fail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovra {

// The attribute opening every model reference starts with.
inline constexpr std::string_view kModelAttribute = "data-od-model=\"";

// Whether the text holds a model attribute written with double quotes.
bool shows_models(std::string_view slide);

// The distinct model paths ("models/…", a leading "./" dropped) of the
// double-quoted model attributes, in the order they first appear.
std::vector<std::string> model_paths(std::string_view slide);

// One `<script src="{path}.js"></script>` line per path.
std::string viewer_script_tags(const std::vector<std::string>& paths);

// The slide with its MODEL VIEWER block rewritten: written before the last
// "</body>" (else the last "</html>", else at the end after a line feed)
// when the slide shows models, removed otherwise.
std::string inject_model_viewer(std::string_view slide);

}  // namespace ovra
