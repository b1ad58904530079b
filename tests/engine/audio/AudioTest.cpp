// Clips, sources and the master volume, on the silent device and on SDL2_mixer's dummy output.

#include "audio/AudioSource.h"
#include "audio/SoundScape.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qs {
namespace {

namespace fs = std::filesystem;

// A PCM WAV file of `seconds` of a sine tone.
std::vector<std::uint8_t> wav(float seconds, int rate = 22050, int channels = 1, int bits = 16) {
    // The frame count is cut to a whole number: 0.25 s at 11025 Hz gives 2756 frames, which in
    // 8-bit stereo is 5512 bytes.
    std::size_t frames = static_cast<std::size_t>(seconds * static_cast<float>(rate));
    std::size_t bytes = frames * static_cast<std::size_t>(channels * bits / 8);
    std::vector<std::uint8_t> out;
    // WAV numbers are little-endian, so the lowest byte goes first, whatever the byte order of the
    // machine running the test.
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own eight-byte header: 4 bytes of WAVE, 24 of the fmt chunk and
    // 8 of the data header make 36, so the whole file is 44 bytes plus the samples.
    put32(static_cast<std::uint32_t>(36 + bytes));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // A plain PCM fmt chunk has a 16-byte body. The format tag that follows, 1 for PCM, lands at
    // byte 20 of the file, where the float case below overwrites it.
    put32(16);
    put16(1);
    put16(static_cast<std::uint16_t>(channels));
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate * channels * bits / 8));
    put16(static_cast<std::uint16_t>(channels * bits / 8));
    put16(static_cast<std::uint16_t>(bits));
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(static_cast<std::uint32_t>(bytes));
    // The loop counts samples, not frames, so in stereo the two channels take turns along one
    // sine.
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i) {
        double s = std::sin(static_cast<double>(i) * 0.05);
        // 16-bit samples are signed and 8-bit ones unsigned around 128. The cast goes through
        // int16_t because turning a negative double straight into an unsigned type is undefined.
        if (bits == 16)
            put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(s * 8000)));
        else
            out.push_back(static_cast<std::uint8_t>(128 + s * 60));
    }
    return out;
}

TEST(WavFiles, FormatsAndLengths) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool ok;
        float length;
    };
    std::vector<std::uint8_t> truncated = wav(1.0f);
    // One second is 44 + 44100 bytes. Half of that, 22072, leaves 22028 bytes of samples, or 11014
    // frames and just under 0.5 s, while the header still promises the full second.
    truncated.resize(truncated.size() / 2);
    std::vector<std::uint8_t> floatFormat = wav(0.1f);
    floatFormat[20] = 3; // IEEE float
    std::vector<std::uint8_t> headerOnly = wav(0.1f);
    // Twenty bytes end right after the size field of the fmt chunk, so the parser meets neither
    // the format nor a data chunk.
    headerOnly.resize(20);
    const Case cases[] = {
        {"mono 16-bit", wav(0.5f), true, 0.5f},
        {"stereo 8-bit", wav(0.25f, 11025, 2, 8), true, 0.25f},
        {"truncated data plays what is there", truncated, true, 0.5f},
        {"not RIFF", {'h', 'e', 'l', 'l', 'o'}, false, 0},
        {"float samples", floatFormat, false, 0},
        {"header only", headerOnly, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioClip clip;
        std::string err;
        EXPECT_EQ(parseWav(c.bytes, clip, err), c.ok) << err;
        // The length is compared only for accepted files; the 0 in the rejected rows is a filler.
        if (c.ok) {
            EXPECT_NEAR(clip.length, c.length, 0.01f);
        }
    }
}

// Gives each test its own Runtime and a sound folder holding one good clip and one that cannot be
// parsed. The device, the clips and the master volume are reached through globals, so TearDown
// resets them to keep one test from reaching the next.
class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = fs::temp_directory_path() / ("qs-audio-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        std::vector<std::uint8_t> shot = wav(0.5f);
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before a test can load it.
        std::ofstream(folder_ / "shot.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(shot.data()), static_cast<std::streamsize>(shot.size()));
        std::ofstream(folder_ / "broken.wav") << "not a wav";
        audio::setSoundFolder(folder_.string());
    }
    void TearDown() override {
        audio::closeDevice();
        audio::clearClips();
        AudioListener::setVolume(1);
        fs::remove_all(folder_);
    }
    // The object is switched off while the source is set up, so that the clip and playOnAwake are
    // already in place when the source wakes on reactivation.
    AudioSource* source(const std::string& clip, bool playOnAwake = false) {
        GameObject* obj = rt_.createObject("Speaker");
        obj->setActive(false);
        auto* s = obj->addComponent<AudioSource>();
        s->clip = clip;
        s->playOnAwake = playOnAwake;
        obj->setActive(true);
        return s;
    }
    // Advances the runtime in frames of 1/60 s, so 0.3 s is 18 steps.
    void seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 60); ++i)
            rt_.step(1.0f / 60);
    }
    fs::path folder_;
    Runtime rt_;
};

// The clip lasts 0.5 s: after 0.3 s it must still play and after 0.6 s it must have ended by
// itself. Looping, it must outlast 1 s, twice its length.
TEST_F(AudioFixture, SilentDevicePlaysForTheClipsLength) {
    ASSERT_STREQ(audio::device().name(), "silent");
    AudioSource* s = source("shot", /*playOnAwake=*/true);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->clipLength(), 0.5f, 0.01f);
    seconds(0.3f);
    EXPECT_TRUE(s->isPlaying());
    seconds(0.3f);
    EXPECT_FALSE(s->isPlaying());
    s->loop = true;
    s->play();
    seconds(1.0f);
    EXPECT_TRUE(s->isPlaying());
    s->gameObject().setActive(false); // disabling stops it
    EXPECT_FALSE(s->isPlaying());
    s->gameObject().setActive(true);
    // The explicit stop makes the last check hold whether or not enabling the source again started
    // the clip.
    s->stop();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioFixture, MissingAndBadClipsAreLoggedOnceAndStaySilent) {
    LogCapture log;
    // One name has no file, one has a file that is not a WAV, and the last two point out of the
    // sound folder.
    for (const char* name : {"nosuch", "broken", "../shot", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        AudioSource* s = source(name);
        s->play();
        s->play();
        s->playOneShot(name);
        EXPECT_FALSE(s->isPlaying());
        EXPECT_EQ(s->clipLength(), 0);
    }
    std::size_t errors = 0;
    for (const LogLine& l : log.lines())
        errors += l.level == LogLevel::Error;
    EXPECT_EQ(errors, 4u); // one line for each name, however often it is asked for
}

TEST_F(AudioFixture, MasterVolumeIsClamped) {
    AudioListener::setVolume(0);
    EXPECT_EQ(AudioListener::volume(), 0);
    AudioListener::setVolume(3);
    EXPECT_EQ(AudioListener::volume(), 1);
    AudioListener::setVolume(-1);
    EXPECT_EQ(AudioListener::volume(), 0);
}

TEST_F(AudioFixture, MixerPlaysThroughSdlAndFallsBackWhenThereIsNoDevice) {
    // SDL reads this variable when its audio starts, so it has to be set before openDevice. An
    // unknown driver makes opening fail, and the dummy driver needs no sound hardware.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(audio::openDevice());
    EXPECT_STREQ(audio::device().name(), "silent");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(audio::openDevice());
    EXPECT_STREQ(audio::device().name(), "SDL2_mixer");
    AudioListener::setVolume(0.5f);
    AudioSource* s = source("shot");
    s->play();
    EXPECT_TRUE(s->isPlaying());
    s->playOneShot("shot", 0.5f);
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    audio::closeDevice();
    EXPECT_STREQ(audio::device().name(), "silent");
    unsetenv("SDL_AUDIODRIVER");
}

// Sounds made in the world reach the listener (the main camera) at 343 m/s, fainter with distance and
// panned by their bearing.
class SoundScapeTest : public AudioFixture {
protected:
    // The base SetUp comes first, as it creates the clip. The camera stays at the origin looking
    // along +Z, which the expected distances and bearings below rely on.
    void SetUp() override {
        AudioFixture::SetUp();
        GameObject* cam = rt_.createObject("Camera");
        cam->addComponent<Camera>();
        listener_ = &cam->transform();
    }
    Transform* listener_ = nullptr;
};

// Delay is distance / 343 and gain is 2 / distance, capped at 1: 34.3 m gives 0.1 s and about
// 0.058. At 1 m the real delay is 0.003 s, which the tolerance of half a frame, about 0.008 s,
// lets pass as 0.
TEST_F(SoundScapeTest, EachSoundStartsWhenItHasTravelledToTheListener) {
    SoundScape& scape = SoundScape::of(rt_);
    struct Case {
        Vec3 at;
        float delay, gain, bearing;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0, 1, 0},                 // beside the listener, at full volume, ahead
        {{34.3f, 0, 0}, 0.1f, 2 / 34.3f, 90}, // to the right
        {{0, 0, -171.5f}, 0.5f, 2 / 171.5f, 180},
        {{-343, 0, 0}, 1.0f, 2 / 343.0f, 270}, // to the left, a second away
    };
    rt_.step(1.0f / 60);
    const double made = rt_.time().time;
    for (const Case& c : cases)
        scape.play("shot", c.at, 1, 2);
    scape.play("shot", {0, 0, 600}, 1, 2); // too faint to be heard at all
    scape.render();                        // the end of the frame that made them
    // Two seconds outlast both the farthest sound, at 1 s, and the 1.75 s that 600 m would take,
    // so the missing fifth sound was dropped and is not merely late.
    for (int i = 0; i < 120; ++i)
        rt_.step(1.0f / 60);
    ASSERT_EQ(scape.startedSounds().size(), std::size(cases));
    // Comparing by index works because the cases are listed from near to far, the order in which
    // they start.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const PlacedSound& s = scape.startedSounds()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.made, made);
        EXPECT_NEAR(s.started - s.made, cases[i].delay, 0.5 / 60 + 1e-6);
        EXPECT_NEAR(s.gain, cases[i].gain, 1e-4f);
        EXPECT_NEAR(s.bearing, cases[i].bearing, 0.01f);
    }
    EXPECT_EQ(scape.waiting(), 0u);
}

// Bearings run clockwise from the listener's forward. Facing +X, a sound at +Z is on the left,
// 270, and one at -Z on the right, 90.
TEST_F(SoundScapeTest, BearingsTurnWithTheListenerAndSoundsOnTheirWayGoWithTheScene) {
    listener_->setRotation(Quat::euler({0, 90, 0})); // looking along +X
    EXPECT_NEAR(SoundScape::bearing(listener_->position(), listener_->forward(), {10, 0, 0}), 0, 0.01f);
    EXPECT_NEAR(SoundScape::bearing(listener_->position(), listener_->forward(), {0, 0, 10}), 270, 0.01f);
    EXPECT_NEAR(SoundScape::bearing(listener_->position(), listener_->forward(), {0, 0, -10}), 90, 0.01f);
    SoundScape& scape = SoundScape::of(rt_);
    // From 300 m the sound needs about 0.87 s, and no step is run, so it is still on its way when
    // the scene unloads.
    scape.play("shot", {0, 0, 300});
    EXPECT_EQ(scape.waiting(), 1u);
    scape.sceneUnloading();
    EXPECT_EQ(scape.waiting(), 0u);
}

} // namespace
} // namespace qs
