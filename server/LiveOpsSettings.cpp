/*
 * Turns settings text and command-line fault strings into checked structs, and settings into the
 * JSON bodies of the answers. Both parsers fill a local value and move it out at the end, so a
 * failed parse leaves the caller's object untouched and puts the reason in `outError`. An absent
 * optional key keeps the struct's default and an unknown key is ignored, but a known key of the
 * wrong type fails the whole parse. No state is kept between calls.
 */
#include "LiveOpsSettings.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace liveops {

namespace {

using nlohmann::json;

// A delay longer than this is a mistake in a test, not a slow server.
constexpr double kMaxDelaySeconds = 600;
// 2^30, which both trickle error messages spell out as 1073741824; change them together.
constexpr std::uint64_t kMaxTrickleRate = std::uint64_t{1} << 30;

// Returns false so that a caller can report and leave in one statement. The pointer
// `/projects/0/name` gives "/projects/0/name: expected a string"; an empty pointer stands for the
// whole document.
bool fail(std::string& outError, const std::string& pointer, const std::string& expected) {
    outError = (pointer.empty() ? std::string("the file") : pointer) + ": expected " + expected;
    return false;
}

// A null value is not a string, so it fails; to leave a field out, the key itself must be absent.
bool readString(const json& object, const char* key, const std::string& at, std::string& out,
                std::string& outError) {
    auto it = object.find(key);
    if (it == object.end()) return true; // optional: stays empty
    if (!it->is_string()) return fail(outError, at + "/" + key, "a string");
    out = it->get<std::string>();
    return true;
}

bool readFault(const json& j, const std::string& at, Fault& out, std::string& outError) {
    if (!j.is_object()) return fail(outError, at, "an object");
    auto path = j.find("path");
    if (path == j.end() || !path->is_string() || path->get<std::string>().empty() ||
        path->get<std::string>().front() != '/')
        return fail(outError, at + "/path", "a request path starting with /");
    out.path = path->get<std::string>();
    if (auto d = j.find("delay_seconds"); d != j.end()) {
        if (!d->is_number() || d->get<double>() < 0 || d->get<double>() > kMaxDelaySeconds)
            return fail(outError, at + "/delay_seconds", "seconds from 0 to 600");
        out.delaySeconds = d->get<double>();
    }
    if (auto s = j.find("status"); s != j.end()) {
        if (!s->is_number_integer() || s->get<int>() < 100 || s->get<int>() > 599)
            return fail(outError, at + "/status", "an HTTP status from 100 to 599");
        out.status = s->get<int>();
    }
    if (auto g = j.find("garbage"); g != j.end()) {
        if (!g->is_boolean()) return fail(outError, at + "/garbage", "true or false");
        out.garbage = g->get<bool>();
    }
    if (auto t = j.find("trickle_bytes_per_second"); t != j.end()) {
        // The JSON library marks a parsed number as unsigned only if it is written as a
        // non-negative integer, so -1, 1.5 and 1e3 all fail here.
        if (!t->is_number_unsigned() || t->get<std::uint64_t>() < 1 ||
            t->get<std::uint64_t>() > kMaxTrickleRate)
            return fail(outError, at + "/trickle_bytes_per_second", "bytes per second from 1 to 1073741824");
        out.trickleBytesPerSecond = t->get<std::uint64_t>();
    }
    return true;
}

} // namespace

bool parseLiveOpsSettings(std::string_view text, LiveOpsSettings& out, std::string& outError) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // line turns into an error.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return fail(outError, "", "JSON");
    if (!doc.is_object()) return fail(outError, "", "an object");
    LiveOpsSettings s;
    auto projects = doc.find("projects");
    // The one required top-level key; an empty array passes and yields an empty `data` list in the
    // configuration answer.
    if (projects == doc.end() || !projects->is_array()) return fail(outError, "/projects", "an array");
    for (std::size_t i = 0; i < projects->size(); ++i) {
        const json& p = (*projects)[i];
        std::string at = "/projects/" + std::to_string(i);
        if (!p.is_object()) return fail(outError, at, "an object");
        Project project;
        auto name = p.find("name");
        if (name == p.end() || !name->is_string()) return fail(outError, at + "/name", "a string");
        project.name = name->get<std::string>();
        if (auto ads = p.find("ads"); ads != p.end()) {
            if (!ads->is_boolean()) return fail(outError, at + "/ads", "true or false");
            project.ads = ads->get<bool>();
        }
        if (!readString(p, "admob_interstitial", at, project.admobInterstitial, outError) ||
            !readString(p, "admob_rewarded", at, project.admobRewarded, outError) ||
            !readString(p, "quiz_url", at, project.quizUrl, outError))
            return false;
        s.projects.push_back(std::move(project));
    }
    if (auto probe = doc.find("probe"); probe != doc.end()) {
        if (!probe->is_object()) return fail(outError, "/probe", "an object");
        if (auto hide = probe->find("hide_ads"); hide != probe->end()) {
            if (!hide->is_boolean()) return fail(outError, "/probe/hide_ads", "true or false");
            s.hideAds = hide->get<bool>();
        }
    }
    if (auto faults = doc.find("faults"); faults != doc.end()) {
        if (!faults->is_array()) return fail(outError, "/faults", "an array");
        for (std::size_t i = 0; i < faults->size(); ++i) {
            Fault f;
            if (!readFault((*faults)[i], "/faults/" + std::to_string(i), f, outError)) return false;
            s.faults.push_back(std::move(f));
        }
    }
    out = std::move(s);
    return true;
}

bool parseFault(std::string_view text, Fault& out, std::string& outError) {
    // The last `=` splits, so a path may hold others: `/a?b=c=status:503` gives the path `/a?b=c`
    // and the fault `status:503`. An empty text has no `=`, so the test below stops before it
    // reaches `front()`.
    std::size_t eq = text.rfind('=');
    if (eq == std::string_view::npos || eq == 0 || text.front() != '/') {
        outError = "expected PATH=slow:SECONDS,status:N,garbage,trickle:BYTES_PER_SECOND, found \"" +
                   std::string(text) + "\"";
        return false;
    }
    Fault f;
    f.path = std::string(text.substr(0, eq));
    std::string_view rest = text.substr(eq + 1);
    if (rest.empty()) {
        outError = "no fault given for " + f.path;
        return false;
    }
    // Takes one part per turn: for `slow:2,status:503` the first turn leaves `status:503` in
    // `rest` and the second empties it. A repeated fault overrides the earlier one. A trailing
    // comma is accepted, but an empty part before a comma is an unknown fault.
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view part = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (part == "garbage") {
            f.garbage = true;
        } else if (part.rfind("slow:", 0) == 0) {
            std::string number(part.substr(5));
            char* end = nullptr;
            double s = std::strtod(number.c_str(), &end);
            // `*end` refuses trailing characters, as in `2s`. The empty test is needed because
            // `strtod` returns 0 for an empty string, and `isfinite` catches `nan`, which would
            // pass both range comparisons.
            if (number.empty() || *end || !std::isfinite(s) || s < 0 || s > kMaxDelaySeconds) {
                outError = "expected slow:SECONDS (0 to 600), found \"" + std::string(part) + "\"";
                return false;
            }
            f.delaySeconds = s;
        } else if (part.rfind("trickle:", 0) == 0) {
            std::string_view number = part.substr(8);
            std::uint64_t rate = 0;
            auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), rate);
            // `from_chars` stops at the first character that is no digit, so the end is checked
            // too: `100kb` reads as 100 but fails. A number too large for the type sets `ec`.
            if (ec != std::errc() || end != number.data() + number.size() || rate < 1 ||
                rate > kMaxTrickleRate) {
                outError = "expected trickle:BYTES_PER_SECOND (1 to 1073741824), found \"" +
                           std::string(part) + "\"";
                return false;
            }
            f.trickleBytesPerSecond = rate;
        } else if (part.rfind("status:", 0) == 0) {
            std::string_view number = part.substr(7);
            int status = 0;
            auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), status);
            if (ec != std::errc() || end != number.data() + number.size() || status < 100 || status > 599) {
                outError = "expected status:N (100 to 599), found \"" + std::string(part) + "\"";
                return false;
            }
            f.status = status;
        } else {
            outError = "unknown fault \"" + std::string(part) +
                       "\" (slow:SECONDS, status:N, garbage or trickle:BYTES_PER_SECOND)";
            return false;
        }
    }
    out = std::move(f);
    return true;
}

// The answer's keys differ from the settings file's: `admob_interstitial` goes out as
// `admob_init`, `quiz_url` as `admob_banner` and `ads` as `start_ad`. The list starts as an array
// so that no projects gives `[]`, not null.
std::string configurationAnswer(const LiveOpsSettings& settings) {
    json data = json::array();
    for (const Project& p : settings.projects)
        data.push_back({{"name", p.name},
                        {"admob_init", p.admobInterstitial},
                        {"admob_rewarded", p.admobRewarded},
                        {"admob_banner", p.quizUrl},
                        {"start_ad", p.ads}});
    return json{{"status", 200}, {"message", "ok"}, {"data", std::move(data)}}.dump(2);
}

std::string probeAnswer(const LiveOpsSettings& settings) {
    return json{{"Items", json::array({json{{"IsHide", settings.hideAds}}})}}.dump(2);
}

std::string garbageBody() {
    // A JSON start that breaks off, a NUL and bytes that are not UTF-8.
    static const char kGarbage[] = "{\"status\": 200, \"data\": [{\"name\": \"\0\xff\xfe<html>";
    // The explicit length keeps the embedded NUL, where a conversion from `const char*` would
    // stop, and the minus one drops the literal's own terminator.
    return std::string(kGarbage, sizeof kGarbage - 1);
}

} // namespace liveops
