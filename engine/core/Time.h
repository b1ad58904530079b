#pragma once
// Frame time, game time and engine time.

#include <cstdint>

namespace qs {

struct Time {
    /// Seconds since the last frame times the time scale.
    float deltaTime = 0;
    /// Seconds since the last frame, unscaled.
    float unscaledDeltaTime = 0;
    /// The sum of frame times: what delayed calls and waits run on. Stands still at time scale 0.
    double time = 0;
    /// Unscaled seconds since the application started.
    double realtimeSinceStartup = 0;
    float timeScale = 1;
    /// Frames begun so far; the first frame is 1.
    std::uint64_t frameCount = 0;
};

/// The device's local clock (hour 0-23, minute 0-59); scenarios and tests may fix it.
struct LocalClock {
    int hour = 12;
    int minute = 0;
};

} // namespace qs
