#pragma once
// Scenario commands for navigation agents (docs/scenarios.md): set a destination, read and check an agent's
// state, wait until it arrives.

namespace qs {

/// Adds set-destination, print-agent, expect-agent and wait-arrived (repeated calls do nothing new).
void registerNavScenarioCommands();

} // namespace qs
