// The bot's scenario commands: pick the level the mission scene plays, and let the bot play the loaded
// mission to its result.

#include "setup/Autoplay.h"
#include "setup/GameSetup.h"

#include "scenario/ScenarioCommands.h"

#include "core/Runtime.h"

#include <cstdlib>

namespace game {

void registerAutoplayCommands() {
    qs::addScenarioCommand(
        "mission-level", {1, "mission-level N",
                          [](qs::ScenarioContext& ctx, const std::vector<std::string>& w, std::string_view) {
                              char* end = nullptr;
                              const long n = std::strtol(w[0].c_str(), &end, 10);
                              // The whole word must be a number: "12" leaves end on the
                              // terminator, while "12a" stops at the "a" and is refused. An empty
                              // word parses as 0 and falls to the range check.
                              if (*end != '\0' || n < 1 || n > 30)
                                  return ctx.fail("expected a level from 1 to 30, found '" + w[0] + "'");
                              chooseLevel(ctx.runtime(), static_cast<int>(n));
                              return true;
                          },
                          false});
    qs::addScenarioCommand(
        "autoplay-mission",
        {0, "autoplay-mission [SECONDS] [human [SEED]]",
         [](qs::ScenarioContext& ctx, const std::vector<std::string>&, std::string_view rest) {
             // These defaults stand for whichever words the line leaves out.
             double limit = 300;
             BotProfile profile = BotProfile::perfect();
             std::vector<std::string> words;
             std::string word;
             // The added space closes the last word, and runs of spaces yield no empty words: "120
             // human 7" becomes "120", "human" and "7".
             for (char c : std::string(rest) + " ")
                 if (c == ' ') {
                     if (!word.empty()) words.push_back(word);
                     word.clear();
                 } else {
                     word.push_back(c);
                 }
             std::size_t at = 0;
             // The time limit can only come first. A first word other than "human" has to be a
             // number.
             if (at < words.size() && words[at] != "human") {
                 char* end = nullptr;
                 limit = std::strtod(words[at].c_str(), &end);
                 // Written as a negation so that "nan", which strtod accepts, is refused along
                 // with zero and negative numbers.
                 if (*end != '\0' || !(limit > 0))
                     return ctx.fail("expected a number of seconds, found '" + words[at] + "'");
                 ++at;
             }
             if (at < words.size() && words[at] == "human") {
                 std::uint64_t seed = 1;
                 // The word after "human" is read as the seed, so "human 120" means seed 120 with
                 // the default limit, not 120 seconds.
                 if (at + 1 < words.size()) {
                     char* end = nullptr;
                     seed = std::strtoull(words[at + 1].c_str(), &end, 10);
                     if (*end != '\0') return ctx.fail("expected a seed, found '" + words[at + 1] + "'");
                     ++at;
                 }
                 profile = BotProfile::human(seed);
                 ++at;
             }
             // Words left over are an error: "human 7 120" stops here at "120".
             if (at < words.size())
                 return ctx.fail("expected [SECONDS] [human [SEED]], found '" + words[at] + "'");
             AutoplayResult r = playMission(ctx.runtime(), limit, profile);
             // The counts are printed before the check, so a run that stopped early shows them
             // too. Only a bot that stopped fails the command; a mission that was played to a lost
             // result passes.
             ctx.print("autoplay: " + std::to_string(r.shots) + " shots, " + std::to_string(r.kills) +
                       " kills, " + std::to_string(static_cast<int>(r.seconds)) + " s");
             if (!r.stopped.empty()) return ctx.fail("the bot stopped: " + r.stopped);
             return true;
         },
         true});
}

} // namespace game
