#pragma once
// Application services: open a link in the browser or the store app, the application's own identifier, quit,
// and keeping the screen awake.

#include <functional>
#include <string>
#include <string_view>

namespace qs::application {

/// Headless runs log what they would open or switch instead of doing it. The app sets this at start.
void setHeadless(bool headless);
bool headless();

/// Opens `url` with the desktop's opener (`xdg-open`, started directly with the address as its one argument,
/// never through a shell); headless, it is only logged as "open link: <url>". Only http:// and https://
/// addresses are opened; anything else is refused with a warning. True if it was handed on. Where no opener
/// starts, or the opener ends in failure (no browser), the link-failed handler is told on the main thread
/// (at once, or in a later frame while a runtime runs).
bool openUrl(std::string_view url);
/// True for an address `openUrl` would hand on.
bool isOpenableUrl(std::string_view url);
/// What happens to an address the desktop could not open (the window shows it with a copy button); unset, it
/// is only logged.
void setLinkFailedHandler(std::function<void(const std::string& url)> handler);

/// Puts `text` on the clipboard: the desktop's, through the window's hook, while a window is open; else it is
/// only kept here (and logged headless). `clipboardText` reads back the last text put there.
void copyToClipboard(std::string text);
std::string clipboardText();
/// The window's clipboard; empty when it closes.
void setClipboardHook(std::function<void(const std::string& text)> hook);

/// The application's own identifier (the `application-id` setting).
std::string identifier();

/// Asks the running application to quit at the end of the frame.
void quit();

/// Keeps the screen from sleeping while set (the renderer reads the flag; headless it is only logged).
void setKeepScreenAwake(bool keepAwake);
bool keepScreenAwake();

} // namespace qs::application
