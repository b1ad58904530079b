#pragma once
// Scenario commands of the downloadable content.

/// `wait-content [SECONDS]`: runs frames until no web request is in flight, no download item is downloading
/// and no content load is running (30 s of wall-clock time at most; the frames keep their frame time).
void registerContentCommands();
