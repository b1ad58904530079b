#pragma once
// The advertising component types, for scene files and the scenario runner.

/// Registers every advertising type with the type registry (safe to call more than once).
void registerAdsTypes();
