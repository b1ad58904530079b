#pragma once
// Registers the widget types by name, so that scene files can use them.

namespace qs::ui {

/// Call once before loading scenes that use widgets (repeated calls do nothing).
void registerTypes();

} // namespace qs::ui
