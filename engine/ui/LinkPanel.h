#pragma once
// The dialog for a link the desktop could not open: the address, a button that copies it to the clipboard
// and a close button. One at a time: a second address replaces the first.
//
//   LinkPanel (canvas)
//     Box (the modal panel)
//       Title, Hint, Address, Copy/Label, Close/Label

#include <string>

namespace qs {
class Runtime;
}

namespace qs::ui {

/// The name of the dialog's root object (`press LinkPanel/Box/Copy` in a scenario).
inline constexpr const char* kLinkPanelName = "LinkPanel";

/// Shows the dialog for `url` in `runtime`, over every screen; it stays through scene loads until closed.
void showLinkPanel(Runtime& runtime, const std::string& url);

} // namespace qs::ui
