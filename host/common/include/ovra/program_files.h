// The program's own files. The executable runs the text modes itself and
// loads the window modes, with the toolkit behind them, from a module: in
// a build folder it stands beside the executable, in an installed copy at
// "{root}/lib/ovradeck/" beside "{root}/bin/ovradeck".
#pragma once

namespace ovra {

inline constexpr const char* kWindowModuleName = "ovradeck-window.so";
inline constexpr const char* kWindowModuleInCopy = "lib/ovradeck/ovradeck-window.so";

}  // namespace ovra
