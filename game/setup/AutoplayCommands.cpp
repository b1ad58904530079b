// The bot's scenario commands: pick the level the mission scene plays, and let the bot play the loaded
// mission to its result.

#include "setup/Autoplay.h"
#include "setup/GameSetup.h"

#include "scenario/ScenarioCommands.h"

#include "core/Runtime.h"

#include <cstdlib>

namespace game {

// The level is only stored by the first command, through `chooseLevel`; the second plays whatever
// mission scene is loaded when it runs.
void registerAutoplayCommands() {
    qs::addScenarioCommand(
        "mission-level", {1, "mission-level N",
                          [](qs::ScenarioContext& ctx, const std::vector<std::string>& w, std::string_view) {
                              char* end = nullptr;
                              // `strtol` leaves `end` at the first character it could not use, so
                              // "12x" is refused for its tail. "0" and "31" parse whole and fail
                              // the range; an empty word reads as 0 and fails there too.
                              const long n = std::strtol(w[0].c_str(), &end, 10);
                              if (*end != '\0' || n < 1 || n > 30)
                                  return ctx.fail("expected a level from 1 to 30, found '" + w[0] + "'");
                              chooseLevel(ctx.runtime(), static_cast<int>(n));
                              return true;
                          },
                          false});
    qs::addScenarioCommand(
        "autoplay-mission",
        {0, "autoplay-mission [SECONDS]",
         [](qs::ScenarioContext& ctx, const std::vector<std::string>&, std::string_view rest) {
             double limit = 300;
             if (!rest.empty()) {
                 // `strtod` needs a terminated string, which a `string_view` does not promise,
                 // hence the copy. "90 s" is refused because " s" is left over.
                 const std::string text(rest);
                 char* end = nullptr;
                 limit = std::strtod(text.c_str(), &end);
                 if (*end != '\0' || limit <= 0)
                     return ctx.fail("expected a number of seconds, found '" + text + "'");
             }
             AutoplayResult r = playMission(ctx.runtime(), limit);
             // Printed before the check below so that a stopped run still reports its counts. The
             // cast drops the fraction: 12.9 seconds print as 12.
             ctx.print("autoplay: " + std::to_string(r.shots) + " shots, " + std::to_string(r.kills) +
                       " kills, " + std::to_string(static_cast<int>(r.seconds)) + " s");
             if (!r.stopped.empty()) return ctx.fail("the bot stopped: " + r.stopped);
             return true;
         },
         true});
}

} // namespace game
