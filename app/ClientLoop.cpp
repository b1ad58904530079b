#include "ClientLoop.h"

#include "core/Log.h"
#include "render/Screenshot.h"

namespace app {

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

} // namespace app
