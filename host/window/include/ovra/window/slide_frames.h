// What the shell holds every slide frame to, whatever the slide's markup
// says: no connection out of a frame, and the canvas's selection bridge and
// the show's relay each in a script world of its own.
//
// A slide is a page somebody else wrote, shown in sandboxed frames of our
// pages. The page's own policy lets our top page reach the live-show relay
// on this computer, and a frame given its content as `srcdoc` inherits that
// policy; so the frames get a rule list of their own from the engine,
// which no markup can precede or undo. The bridge runs in every frame from
// document start, before the slide's first byte is parsed, in a world whose
// globals the slide's scripts cannot see or replace; it greets its page
// with the canvas key and a message port, and talks only over that port.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "ovra/result.h"
#include "ovra/window/page_files.h"

namespace ovra::window {

// The names of the bridges' script worlds.
inline constexpr const char* kCanvasWorld = "ovradeck-canvas";
inline constexpr const char* kShowWorld = "ovradeck-show";

// The engine's content rules: every http, https, ws and wss load made in a
// frame below the top page is blocked. The top page's own loads are not.
std::string slide_frame_rules();

// The engine's features that connect, or look a name up, ahead of a load:
// the preconnect it makes for a link that opens a new window (before the
// frame's sandbox refuses the window, and out of the content rules' sight),
// <link rel=preconnect>, dns-prefetch and prefetch. Every view turns them
// off.
inline constexpr std::array<const char*, 4> kSpeculativeFeatures = {"LinkPreconnect", "LinkPreconnectEarlyHints",
                                                                    "LinkDNSPrefetch", "LinkPrefetch"};

// The bridge's user script: canvas-bridge.js from the page files, run with
// the canvas key and the origin of our pages. Fails when the build has no
// bridge.
Result<std::string> canvas_bridge_script(PageTable page_files, std::string_view canvas_key);

// The show's relay: show-bridge.js with the effects scan of
// stream-effects.js, run with the same key and origin. In a show the page
// takes its port, and hears the person's keys, presses and clicks in the
// slide whatever the slide's scripts do.
Result<std::string> show_bridge_script(PageTable page_files, std::string_view bridge_key);

}  // namespace ovra::window
