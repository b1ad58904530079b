#pragma once
// Sound clips: WAV files (PCM, 8 or 16 bits, mono or stereo) read from the sound folder by name. A clip
// knows its length even where no audio device plays it, since behaviours time things by it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct AudioClip {
    std::string name;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    /// Length in seconds.
    float length = 0;
    /// The file as read, for the device to decode in its own format.
    std::vector<std::uint8_t> fileBytes;
};

/// Reads a WAV file's bytes into `out`; false with `outError` set when they are not a PCM WAV file.
bool parseWav(std::vector<std::uint8_t> bytes, AudioClip& out, std::string& outError);

namespace audio {

/// Where `clip(name)` looks for `<name>.wav`. Defaults to "sounds".
void setSoundFolder(std::string folder);
const std::string& soundFolder();
/// The clip of that name, loaded on first use; nullptr (logged once) if it is missing or unreadable.
std::shared_ptr<const AudioClip> clip(std::string_view name);
/// Forgets loaded clips (tests, a changed sound folder).
void clearClips();

} // namespace audio

} // namespace qs
