#pragma once
// Registration of the game-state types with the type registry, so that scenes and scenarios can name them.

/// Registers the progress holder and the progress record's types.
void registerStateTypes();
