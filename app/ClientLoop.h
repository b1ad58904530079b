#pragma once
// The game's loop in a window: the client opened on the runtime, frames run until the player quits (or the
// frame limit), the last frame written to a PNG when asked.

#include "render/Client.h"

namespace app {

/// Opens the window and runs the game in it until the player quits (or `options.frames` frames ran, writing
/// `options.screenshotPath` if set). Returns the process exit code: 0, or 1 if the window could not open or
/// the screenshot could not be written.
int runClient(qs::Runtime& runtime, const qs::render::ClientOptions& options);

} // namespace app
