#pragma once
// Registers the shooting kit's types so that scene files can name them.

namespace qs::kit {
void registerShootingTypes();
}
