#pragma once
// The headless frame loop: fixed steps until a frame count or a budget of seconds is used up.

#include <cstdint>

namespace qs {

class Runtime;

struct RunLimits {
    /// Frames to run; 0 for no frame limit.
    std::uint64_t frames = 0;
    /// Unscaled seconds to run; 0 for no time limit.
    double seconds = 0;
};

/// Steps `runtime` by `dt` until a limit is reached or something asks to quit; returns the frames run.
/// With neither limit set it runs until quit is asked.
std::uint64_t runFixedSteps(Runtime& runtime, float dt, RunLimits limits);

} // namespace qs
