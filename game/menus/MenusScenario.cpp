/*
 * Adds three scenario commands to the shared command table: one checks the master volume, one
 * clicks a button found by the operation it calls, and one saves the live progress record. Each
 * handler gets its words from the scenario line, looks at the running game, and returns true or
 * reports a failure through the context. The handlers keep no state between calls, so a scenario
 * may use them in any order.
 */
#include "menus/MenusScenario.h"

#include "state/SaveLoadManager.h"
#include "state/SingltonClass.h"

#include "audio/AudioDevice.h"
#include "core/Runtime.h"
#include "scenario/ScenarioCommands.h"
#include "ui/Button.h"

#include <cmath>
#include <string>

namespace {

using Words = std::vector<std::string>;

} // namespace

void registerMenusScenarioCommands() {
    qs::addScenarioCommand("expect-volume",
                           {1, "expect-volume X",
                            [](qs::ScenarioContext& ctx, const Words& w, std::string_view) {
                                qs::Json expected;
                                // The word must parse as JSON and be a number; a quoted "0.5"
                                // parses but is still refused, since get<float> below needs a
                                // number.
                                if (!ctx.json(w[0], expected, "a volume") || !expected.is_number())
                                    return ctx.fail("expected a volume, found '" + w[0] + "'");
                                const float found = qs::AudioListener::volume();
                                // The tolerance absorbs float rounding: 0.7 matches a volume
                                // computed as 70 / 100, while 0.701 is off by 0.001 and fails.
                                if (std::fabs(found - expected.get<float>()) > 1e-4f)
                                    return ctx.fail("master volume: expected " + w[0] + ", found " +
                                                    std::to_string(found));
                                return true;
                            },
                            false});
    qs::addScenarioCommand("press-bound",
                           {1, "press-bound OPERATION [ARGUMENT]",
                            [](qs::ScenarioContext& ctx, const Words& w, std::string_view rest) {
                                qs::Json argument;
                                if (!rest.empty() && !ctx.json(rest, argument, "a button argument"))
                                    return false;
                                // The first clickable button that matches wins and the search ends
                                // there. A button that calls the operation but cannot be clicked
                                // now is passed over, so the command fails on a screen where the
                                // player could not press it either.
                                for (qs::Button* b : ctx.runtime().findObjectsOfType<qs::Button>())
                                    if (b->clickable() && b->onClick.binds(w[0], argument)) {
                                        b->click(qs::Button::By::Outside);
                                        return true;
                                    }
                                return ctx.fail("no clickable button calls " + w[0] +
                                                (rest.empty() ? "" : " " + std::string(rest)));
                            },
                            true});
    qs::addScenarioCommand("save-progress", {0, "save-progress",
                                             [](qs::ScenarioContext& ctx, const Words&, std::string_view) {
                                                 SingltonClass* holder = SingltonClass::Instance.get();
                                                 if (!holder) return ctx.fail("no progress holder");
                                                 // The record is saved as it stands in memory,
                                                 // including changes no earlier save has written.
                                                 SaveLoadManager::SaveData(holder->data);
                                                 return true;
                                             },
                                             false});
}
