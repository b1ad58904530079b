#pragma once
// Registers the widget types by name, and the scene loader's check of button bindings.

namespace qs::ui {

/// Call once before loading scenes that use widgets (repeated calls do nothing).
void registerTypes();

} // namespace qs::ui
