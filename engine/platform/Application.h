#pragma once
// Application services: open a link in the browser or the store app, the application's own identifier, quit,
// and keeping the screen awake.

#include <string>
#include <string_view>

namespace qs::application {

/// Headless runs log what they would open or switch instead of doing it. The app sets this at start.
void setHeadless(bool headless);
bool headless();

/// Opens `url` with the desktop's opener (`xdg-open`, started directly with the address as its one argument,
/// never through a shell); headless, it is only logged as "open link: <url>". Only http://, https:// and the
/// store's market:// addresses are opened; anything else is refused with a warning. True if it was handed on.
bool openUrl(std::string_view url);
/// True for an address `openUrl` would hand on.
bool isOpenableUrl(std::string_view url);

/// The application's own identifier (the `application-id` setting).
std::string identifier();

/// Asks the running application to quit at the end of the frame.
void quit();

/// Keeps the screen from sleeping while set (the renderer reads the flag; headless it is only logged).
void setKeepScreenAwake(bool keepAwake);
bool keepScreenAwake();

} // namespace qs::application
