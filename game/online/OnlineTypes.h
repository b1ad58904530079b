#pragma once
// The online services' component types, for scene files and the scenario runner.

/// Registers every type of the online services with the type registry (safe to call more than once).
void registerOnlineTypes();
