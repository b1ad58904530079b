#pragma once
// A recording of one stretch of play (`.qsreplay`, docs/replays.md): how it started (seed, time, clock, the
// game's own start values as text), each frame's length, network reachability and input, the clicks, and a
// state hash once a second to compare a playback against. Written compressed; read as outside input: every
// field and size is checked, and a damaged or cut-off file gives an error that says so.

#include "render/InputState.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qs::replay {

inline constexpr std::uint32_t kFormatVersion = 2;
/// The oldest format a reader still takes (version 1 has no HTTP answers).
inline constexpr std::uint32_t kOldestFormatVersion = 1;
/// Limits of what a reader accepts.
inline constexpr std::size_t kMaxFileBytes = 16u << 20;
inline constexpr std::size_t kMaxBodyBytes = 64u << 20;
inline constexpr std::size_t kMaxTextBytes = 1u << 16;

struct Frame {
    /// The unscaled length of the frame in seconds.
    float dt = 0;
    /// The network reachability the frame saw (qs::net::Reachability as a number).
    std::uint8_t reachability = 0;
    InputState input;
};

struct Click {
    /// Index into the frames of the frame the click ran in.
    std::uint32_t frame = 0;
    /// The button's object path from its root ("Canvas/Briefing/OK").
    std::string path;
    bool operator==(const Click&) const = default;
};

struct ObjectHash {
    std::string name;
    std::uint64_t hash = 0;
    bool operator==(const ObjectHash&) const = default;
};

/// The state after a frame: one hash over everything, and one per object so that a mismatch can name one.
struct Checkpoint {
    std::uint32_t frame = 0;
    std::uint64_t hash = 0;
    std::vector<ObjectHash> objects;
    bool operator==(const Checkpoint&) const = default;
};

/// An HTTP answer the game got while recording (net/HttpClient.h): the requests started during the
/// recording are numbered in the order the game started them. A playback hands each request the first answer
/// not yet taken of a request to the same method and address.
struct Answer {
    std::uint32_t request = 0;
    /// Index of the frame whose step delivered it (the frame count when it came after the last frame).
    std::uint32_t frame = 0;
    /// It came as the request started (the request failed at once).
    bool atOnce = false;
    bool post = false;
    std::string url;
    long status = 0;
    bool networkError = false;
    bool httpError = false;
    std::string error;
    std::string body;
    bool operator==(const Answer&) const = default;
};

using Values = std::vector<std::pair<std::string, std::string>>;

struct Replay {
    /// What the game needs to start the stretch again (level, gun, statics...), and what it ended with.
    Values start;
    Values outcome;
    std::uint64_t seed = 0;
    /// Seconds since 1970 when the recording began.
    std::int64_t wallClock = 0;
    int hour = 12;
    int minute = 0;
    /// The runtime's time when the recording began.
    double gameTime = 0;
    double engineTime = 0;
    std::uint64_t frameCount = 0;
    float timeScale = 1;
    std::vector<Frame> frames;
    std::vector<Click> clicks;
    std::vector<Checkpoint> checkpoints;
    std::vector<Answer> answers;
    /// Files of the game's own that the start needs (a downloaded chapter): a name and the bytes.
    Values files;

    /// The value of `key` in `values`, or "" when absent.
    static std::string value(const Values& values, const std::string& key);
};

/// True when a checkpoint falls after a frame that took the recording from `before` to `after` seconds
/// (once a second of recorded time).
inline bool checkpointDue(double before, double after) {
    return static_cast<long long>(after) > static_cast<long long>(before);
}

/// The file's bytes.
std::vector<std::uint8_t> encode(const Replay& replay);
/// Reads a file's bytes into `out`; false with `outError` for anything but a whole, undamaged replay.
bool decode(std::span<const std::uint8_t> bytes, Replay& out, std::string& outError);

bool writeFile(const std::string& path, const Replay& replay, std::string& outError);
bool readFile(const std::string& path, Replay& out, std::string& outError);

/// FNV-1a over bytes, for the state hashes.
struct Hasher {
    std::uint64_t value = 1469598103934665603ull;
    void bytes(const void* data, std::size_t size);
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
    void text(const std::string& s) { bytes(s.data(), s.size()); }
};

} // namespace qs::replay
