// How the web engine paints. Without a GPU it draws with Mesa's software
// GL, whose objects shared between the engine's threads (the compositing
// thread, the GPU painting threads, the page's thread with its accelerated
// canvases) are not safe there: under load the web process crashed inside
// the software driver, most often with a slide's canvas drawing each frame.
// There the engine paints tiles and 2D canvases on the CPU, which the
// software GL did anyway; WebGL (3D models) and compositing stay on GL.
#pragma once

#include <string>
#include <vector>

namespace ovra::window {

// `render_nodes`: the names in /dev/dri ("card0", "renderD128");
// `always_software`: the value of LIBGL_ALWAYS_SOFTWARE, or null.
bool draws_in_software(const std::vector<std::string>& render_nodes, const char* always_software);

// The same for this system, looked up once.
bool system_draws_in_software();

// Asks the engine for CPU painting where it draws in software, unless the
// environment already says how it paints. The engine's processes read it
// as they start: call it before the first view, while no other thread
// runs.
void choose_painting();

}  // namespace ovra::window
