#pragma once
// Whether this machine can show the game's window.

namespace qs::render {

/// True when a display is there (DISPLAY or WAYLAND_DISPLAY is set, or SDL_VIDEODRIVER names a driver) and
/// SDL can open an OpenGL window on it. Leaves SDL's video part closed again.
bool displayAvailable();

} // namespace qs::render
