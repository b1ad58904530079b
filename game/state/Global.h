#pragma once
// Game-wide flags that characters and props share. None is saved; each keeps its value for the whole run.

struct Global {
    /// The walker generator may spawn walkers.
    static inline bool genObjs = true;
    /// Holds the walker generator.
    static inline bool isPause = false;
    /// Holds the walker generator; set by a mine that has gone off, and never reset during the run.
    static inline bool isGameOver = false;
    /// Holds the walker generator.
    static inline bool isSuccess = false;
    /// While set, waypoint walkers do not move on.
    static inline bool isActionCam = false;
};
