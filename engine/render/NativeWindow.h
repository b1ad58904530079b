#pragma once
// What the desktop's window system says of a window, where SDL's own idea can differ: without a window
// manager a full-screen request changes SDL's size of the window, not the window.

struct SDL_Window;

namespace qs::render {

/// The window's size as the window system has it; false where it cannot be read (not X11).
bool nativeWindowSize(SDL_Window* window, int& outWidth, int& outHeight);
/// False where the window's X server has no window manager running (none has set the root window's
/// _NET_SUPPORTING_WM_CHECK): nobody will make it full screen. True elsewhere.
bool windowManagerRunning(SDL_Window* window);

} // namespace qs::render
