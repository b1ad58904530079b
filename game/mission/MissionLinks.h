#pragma once
// What the mission asks of the rest of the game: the network state, and interstitial requests.

namespace mission {

/// True while the platform reports network reachability.
bool networkReachable();
/// Asks the interstitial manager to show an interstitial.
void showInterstitial();
/// The ads facade's display request.
void displayAds();

} // namespace mission
