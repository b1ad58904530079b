#include "ClientLoop.h"

#include "core/Log.h"
#include "render/Screenshot.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

namespace app {

#ifdef __EMSCRIPTEN__
namespace {
struct PageLoop {
    qs::Runtime* runtime;
    qs::render::Client* client;
    std::uint64_t frames = 0;
};
} // namespace

// In a web page the browser runs the frames: the client lives as long as the page, and this call does not
// return (the caller's objects stay where they are; nothing after the call runs). After each frame the page
// learns how many frames were drawn and which scene shows (Module.framesDrawn, Module.scene), and when the
// first one was, in milliseconds since the page was asked for (Module.firstFrameAt).
int runClient(qs::Runtime& runtime, const qs::render::ClientOptions& options) {
    auto* loop = new PageLoop{&runtime, new qs::render::Client(runtime)};
    if (!loop->client->open(options)) return 1;
    emscripten_set_main_loop_arg(
        [](void* p) {
            auto* loop = static_cast<PageLoop*>(p);
            if (!loop->client->frame()) {
                // The player quit: the page stays, with the last picture and a word on what to do.
                emscripten_cancel_main_loop();
                EM_ASM({ Module.setStatus('The game has ended. Reload the page to play again.', true); });
            }
            ++loop->frames;
            EM_ASM(
                {
                    if (!Module.firstFrameAt) Module.firstFrameAt = performance.now();
                    Module.framesDrawn = $0;
                    Module.scene = UTF8ToString($1);
                },
                static_cast<double>(loop->frames), loop->runtime->activeSceneName().c_str());
        },
        loop, 0, true);
    return 0;
}
#else
int runClient(qs::Runtime& runtime, const qs::render::ClientOptions& options) {
    qs::render::Client client(runtime);
    if (!client.open(options)) return 1;
    while (client.frame()) {
    }
    if (!options.screenshotPath.empty()) {
        std::string err;
        if (!qs::writePng(options.screenshotPath, client.lastPicture(), err)) {
            qs::log::error("client: screenshot not written: " + err);
            return 1;
        }
        qs::log::info("client: screenshot written to " + options.screenshotPath);
    }
    return 0;
}
#endif

} // namespace app
