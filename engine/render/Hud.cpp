/*
 * Keeps one HudInfo per process, built on the first hud() call.
 */
#include "render/Hud.h"

namespace qs {

HudInfo& hud() {
    static HudInfo info;
    return info;
}

} // namespace qs
