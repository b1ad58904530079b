#pragma once
// Scenario commands for advertising (docs/scenarios.md):
//   ad-fill admob|video FILL [PLACEMENT]   how the ad SDK stand-in fills: always, never or seconds
//   expect-ad-shown WHAT                   the last ad shown: AdMob:<ad unit>, video:<placement> or none
//   expect-ad-on-screen WHAT               the ad on screen now, the same way
//   expect-ads-shown N                     how many ads were shown since the run began
//   close-ad                               presses the close button of the ad on screen
//   print-ads                              prints every ad shown so far

/// Adds the commands above to the scenario runner's table (safe to call more than once).
void registerAdsScenarioCommands();
