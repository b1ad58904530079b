#pragma once
// The live-ops server's own settings file (`liveops.json` in the content folder, docs/operations.md): the
// registered projects with their ad switch, ad identifiers and quiz-ad address, the probe's answer, and
// faults for tests. The routes read it again whenever it changes, so edits take effect at the next request.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace liveops {

/// One game registered at the configuration server: one entry of the configuration answer.
struct Project {
    std::string name;
    bool ads = true;
    std::string admobInterstitial;
    std::string admobRewarded;
    std::string quizUrl;
};

/// What a request path should suffer: a delay first, then an error status or a garbage body (or both: the
/// garbage is sent with the status).
struct Fault {
    std::string path;
    double delaySeconds = 0;
    std::optional<int> status;
    bool garbage = false;
    /// Bytes per second the answer is sent at (0: as fast as the client takes it).
    std::uint64_t trickleBytesPerSecond = 0;
};

struct LiveOpsSettings {
    std::vector<Project> projects;
    /// The probe's answer: true hides ads.
    bool hideAds = false;
    std::vector<Fault> faults;
};

/// Reads the settings from JSON text. False with the reason (a JSON pointer and what was expected) in
/// `outError`.
bool parseLiveOpsSettings(std::string_view text, LiveOpsSettings& out, std::string& outError);
/// Reads a fault written as on the command line: "PATH=slow:SECONDS,status:N,garbage" (any of the three,
/// in any order). False with the reason in `outError`.
bool parseFault(std::string_view text, Fault& out, std::string& outError);

/// The configuration answer for every project, in the order of the file.
std::string configurationAnswer(const LiveOpsSettings& settings);
/// The probe's answer.
std::string probeAnswer(const LiveOpsSettings& settings);
/// The body of a garbage answer: neither JSON nor text, cut off in the middle.
std::string garbageBody();

} // namespace liveops
