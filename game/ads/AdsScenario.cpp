/*
 * Registers the scenario commands that steer and check ads. Some change the ad display's state
 * (fill, closing time, closing the ad); others compare what it reports with the words of the
 * command, or print it. A handler returns true when its command succeeds, and otherwise returns
 * the result of ctx.fail with a message saying what was expected or missing.
 */
#include "ads/AdsScenario.h"

#include "ads/AdDisplay.h"
#include "ads/AdStandIns.h"
#include "scenario/ScenarioCommands.h"

#include <charconv>

namespace {

using Words = std::vector<std::string>;

// Handlers index their words without testing the size, so `words` must cover the highest index
// they read: 2 for one that uses w[1].
void add(const char* name, int words, const char* usage, bool takesRest, qs::ScenarioHandler handler) {
    qs::addScenarioCommand(name, {words, usage, std::move(handler), takesRest});
}

} // namespace

void registerAdsScenarioCommands() {
    // The optional placement is not counted among the two words; it arrives through `rest`, which
    // is why this command alone sets takesRest.
    add("ad-fill", 2, "ad-fill admob|video FILL [PLACEMENT]", true,
        [](qs::ScenarioContext& ctx, const Words& w, std::string_view rest) {
            std::string error;
            if (!qs::kit::setAdFill(w[0], w[1], rest, error)) return ctx.fail(error);
            return true;
        });
    add("expect-ad-shown", 1, "expect-ad-shown AdMob:<ad unit>|video:<placement>|none", false,
        [](qs::ScenarioContext& ctx, const Words& w, std::string_view) {
            std::string found = qs::kit::lastShownAd();
            // An exact text comparison: the network prefix and the letter case must match too.
            if (found != w[0])
                return ctx.fail("expected the last ad shown to be " + w[0] + ", found " + found);
            return true;
        });
    add("expect-ad-on-screen", 1, "expect-ad-on-screen AdMob:<ad unit>|video:<placement>|none", false,
        [](qs::ScenarioContext& ctx, const Words& w, std::string_view) {
            std::string found = qs::kit::adOnScreen();
            if (found != w[0]) return ctx.fail("expected " + w[0] + " on screen, found " + found);
            return true;
        });
    add("expect-ads-shown", 1, "expect-ads-shown N", false,
        [](qs::ScenarioContext& ctx, const Words& w, std::string_view) {
            std::size_t expected = 0;
            auto [end, ec] = std::from_chars(w[0].data(), w[0].data() + w[0].size(), expected);
            // Parsing stops at the first character that is not a digit, so the end test is what
            // refuses "3x", which would otherwise pass as 3. An empty word, a minus sign or an
            // overflow shows up in `ec`.
            if (ec != std::errc() || end != w[0].data() + w[0].size())
                return ctx.fail("expected a count of ads, found '" + w[0] + "'");
            std::size_t found = qs::kit::AdDisplay::get().shownAds().size();
            if (found != expected)
                return ctx.fail("expected " + w[0] + " ads shown, found " + std::to_string(found));
            return true;
        });
    add("ad-auto-close", 1, "ad-auto-close SECONDS|off", false,
        [](qs::ScenarioContext& ctx, const Words& w, std::string_view) {
            // Stays at -1 for the word off; a typed negative number is refused below, so it cannot
            // be mistaken for that setting.
            double seconds = -1;
            if (w[0] != "off") {
                auto [end, ec] = std::from_chars(w[0].data(), w[0].data() + w[0].size(), seconds);
                if (ec != std::errc() || end != w[0].data() + w[0].size() || seconds < 0)
                    return ctx.fail("expected seconds or off, found '" + w[0] + "'");
            }
            qs::kit::AdDisplay::get().setAutoCloseSeconds(seconds);
            return true;
        });
    add("close-ad", 0, "close-ad", false, [](qs::ScenarioContext& ctx, const Words&, std::string_view) {
        // Fails when there is nothing to close, so a scenario notices that the ad it expected
        // never appeared.
        if (!qs::kit::AdDisplay::get().adOnScreen()) return ctx.fail("no ad is on screen");
        qs::kit::AdDisplay::get().close();
        return true;
    });
    add("print-ads", 0, "print-ads", false, [](qs::ScenarioContext& ctx, const Words&, std::string_view) {
        const auto& shown = qs::kit::AdDisplay::get().shownAds();
        // Checks nothing and cannot fail; the line about the screen is printed even when the list
        // is empty.
        if (shown.empty()) ctx.print("no ads shown");
        for (const auto& ad : shown)
            ctx.print(ad.text() + " (frame " + std::to_string(ad.frame) +
                      (ad.rewarded ? ", rewarded)" : ")"));
        ctx.print("on screen: " + qs::kit::adOnScreen());
        return true;
    });
}
