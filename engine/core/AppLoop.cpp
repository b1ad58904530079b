#include "core/AppLoop.h"

#include "core/Runtime.h"

namespace qs {

std::uint64_t runFixedSteps(Runtime& runtime, float dt, RunLimits limits) {
    std::uint64_t frames = 0;
    double elapsed = 0;
    while (!runtime.quitRequested()) {
        if (limits.frames && frames >= limits.frames) break;
        // A small tolerance so that 1 s at 1/60 s runs exactly 60 frames.
        if (limits.seconds > 0 && elapsed + dt * 0.5 > limits.seconds) break;
        runtime.step(dt);
        ++frames;
        elapsed += dt;
    }
    return frames;
}

} // namespace qs
