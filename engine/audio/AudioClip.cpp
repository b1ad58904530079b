/*
 * Turns a clip name into a WAV file held in memory with its header read, and keeps the outcome,
 * good or bad, in one static store. A lookup tries the store, then the mounted asset sources, then
 * the sound folder on disk. Bytes from either place go through the same chunk parser, and only a
 * clip it accepts is stored as non-null. Nothing here takes a lock.
 */
#include "audio/AudioClip.h"

#include "core/AssetFiles.h"

#include "core/Log.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace qs {

namespace {

// Little-endian whatever the host's byte order. The index is not checked, so the caller must know
// that four bytes exist at `at`.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

constexpr std::size_t kMaxClipBytes = 32u << 20;

struct ClipStore {
    std::string folder = "sounds";
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips; // null: failed before
};

ClipStore& store() {
    static ClipStore s;
    return s;
}

// Keeps the name below the sound folder once it is joined to a path. Inner slashes pass, so
// "ui/click" names a file in a subfolder, while ".." is refused anywhere, even in "a..b".
bool validName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.find("..") != std::string_view::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '\\' || c == ':' || c == 0x7f) return false;
    return true;
}

} // namespace

// Walks the chunks in whatever order they come and judges the format only after the walk. On
// failure the header fields of `out` may already be changed; `length` and `fileBytes` are set on
// success alone.
bool parseWav(std::vector<std::uint8_t> bytes, AudioClip& out, std::string& err) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        err = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    std::size_t dataBytes = 0;
    bool haveData = false;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = u32(bytes, at + 4);
        std::size_t body = at + 8;
        // The loop condition guarantees that `body` is within the file, so this subtraction cannot
        // wrap, whereas adding an untrusted `size` to an offset might.
        if (size > bytes.size() - body) {
            // A truncated last chunk: take the data that is there, as players do.
            if (std::memcmp(bytes.data() + at, "data", 4) == 0)
                size = static_cast<std::uint32_t>(bytes.size() - body);
            else
                break;
        }
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
            std::uint16_t format = u16(bytes, body);
            out.channels = u16(bytes, body + 2);
            out.sampleRate = static_cast<int>(u32(bytes, body + 4));
            out.bitsPerSample = u16(bytes, body + 14);
            if (format != 1) {
                err = "only PCM WAV files are supported";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            dataBytes = size;
            haveData = true;
        }
        // Chunks are padded to an even length: one at 12 with size 5 has its body at 20, and the
        // next chunk starts at 26.
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData) {
        err = "no format or no data chunk";
        return false;
    }
    if ((out.channels != 1 && out.channels != 2) || (out.bitsPerSample != 8 && out.bitsPerSample != 16) ||
        out.sampleRate < 1000 || out.sampleRate > 192000) {
        err = "unsupported format (channels, bits or sample rate)";
        return false;
    }
    // The checks above rule out a zero divisor here. For 16-bit stereo at 44100 Hz a frame is 4
    // bytes, so 176400 data bytes make 44100 frames, or 1 second; a partial last frame is dropped.
    std::size_t frameBytes =
        static_cast<std::size_t>(out.channels) * static_cast<std::size_t>(out.bitsPerSample / 8);
    out.length = static_cast<float>(static_cast<double>(dataBytes / frameBytes) / out.sampleRate);
    out.fileBytes = std::move(bytes);
    return true;
}

namespace audio {

void setSoundFolder(std::string folder) {
    // Stored clips are keyed by name alone, so those of the old folder must go. Clips already
    // handed out live on through their shared pointers.
    store().folder = std::move(folder);
    store().clips.clear();
}

const std::string& soundFolder() {
    return store().folder;
}

void clearClips() {
    store().clips.clear();
}

std::shared_ptr<const AudioClip> clip(std::string_view name) {
    ClipStore& s = store();
    if (auto it = s.clips.find(name); it != s.clips.end()) return it->second;
    // The null entry is made before any check, so every failing return below leaves it behind and
    // the next call for that name gives null without reading or logging again.
    std::shared_ptr<const AudioClip>& slot = s.clips[std::string(name)];
    if (!validName(name)) {
        log::error("audio: clip name '" + std::string(name) + "' is not a valid asset name");
        return nullptr;
    }
    if (const std::string* lent = assetfiles::find("sound", name)) {
        auto loaded = std::make_shared<AudioClip>();
        loaded->name = std::string(name);
        // Stays empty when the size check fails first, which is how the message below tells "too
        // large" from a parse error.
        std::string err;
        if (lent->size() > kMaxClipBytes ||
            !parseWav(std::vector<std::uint8_t>(lent->begin(), lent->end()), *loaded, err)) {
            log::error("audio: clip '" + std::string(name) +
                       "' of loaded content: " + (err.empty() ? "too large" : err));
            return nullptr;
        }
        slot = loaded;
        return slot;
    }
    std::filesystem::path path = std::filesystem::path(s.folder) / (std::string(name) + ".wav");
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        log::error("audio: clip '" + std::string(name) + "' not found at " + path.string());
        return nullptr;
    }
    if (size > kMaxClipBytes) {
        log::error("audio: clip '" + std::string(name) + "' is larger than " + std::to_string(kMaxClipBytes) +
                   " bytes");
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto loaded = std::make_shared<AudioClip>();
    loaded->name = std::string(name);
    std::string err;
    if (!parseWav(std::move(bytes), *loaded, err)) {
        log::error("audio: clip '" + std::string(name) + "' (" + path.string() + "): " + err);
        return nullptr;
    }
    slot = loaded;
    return slot;
}

} // namespace audio

} // namespace qs
