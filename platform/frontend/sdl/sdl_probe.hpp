// The proof, before the window front end starts, that SDL can show a window here. A display
// that does not answer blocks SDL without end, and without a reachable display SDL falls back
// to drivers that show nothing; so a child process opens the window (hidden) and its renderer
// as the front end would, and reports back. The child that has not answered by the deadline is
// killed: the caller hears "no" in time instead of hanging.
#pragma once
#include <string>

namespace mz {

inline constexpr int kSdlProbeDeadlineMs = 1000;

// The display SDL is pointed at, for messages: the variables that choose it as set
// ("DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "SDL_VIDEODRIVER=dummy"), or that none is.
std::string DisplayDescription();

// Empty when a window can be shown; otherwise why not, naming the display. A driver that shows
// nothing (offscreen, dummy) counts only when SDL_VIDEODRIVER asks for it. Where SDL's video
// is running in this process already, there is nothing to prove.
std::string ProbeSdlWindow(bool softwareRenderer, int deadlineMs = kSdlProbeDeadlineMs);

}  // namespace mz
