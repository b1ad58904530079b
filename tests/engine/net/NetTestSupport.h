#pragma once
// Frame loops for HTTP tests: step the runtime until something holds, sleeping in the client between frames
// instead of spinning.

#include "core/Runtime.h"
#include "net/HttpClient.h"

#include <functional>

namespace qs::test {

/// Steps `rt` (1/60 s a frame) until `done` holds; false if it did not within `maxFrames` (about 10 ms each
/// at most).
inline bool stepUntil(Runtime& rt, net::HttpClient& http, const std::function<bool()>& done,
                      int maxFrames = 2000) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        http.waitForActivity(10);
        rt.step(1.0f / 60.0f);
    }
    return done();
}

} // namespace qs::test
