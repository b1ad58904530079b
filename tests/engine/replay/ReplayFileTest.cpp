/*
 * Checks that a recording comes back from its encoded form with the same values, and that the
 * reader turns down broken input and gives a reason. One sample recording feeds the tests: it goes
 * through a file and is compared with what is read back, its encoded bytes are cut short or
 * altered, or its fields are spoiled before encoding. Only the missing-file test does without it.
 * The refusal tests look for a phrase inside the reason, so rewording a message in the reader
 * means changing it here too.
 */
#include "replay/ReplayFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace qs::replay {
namespace {

// Uses no clock and no random source, so each call gives the same recording and a spoiled one
// differs only where a test changed it. The range tests reach into it by index (frame 3, click 1,
// checkpoint 1, answers 0 and 2, the first start entry), so those entries must stay.
Replay sample() {
    Replay r;
    r.start = {{"level", "7"}, {"static Global.genObjs", "true"}};
    r.outcome = {{"kills", "3"}};
    r.seed = 0x1234567890abcdefull;
    r.wallClock = 1798761600;
    r.hour = 21, r.minute = 45;
    r.gameTime = 12.5, r.engineTime = 14.25, r.frameCount = 750, r.timeScale = 1;
    // The fields change at different periods so that a mix-up between frames or fields shows.
    // Frame 35 has the long dt, a tap, reachability 2 and yaw 8.75; frame 36 has 1/60, no tap,
    // reachability 0 and yaw 0.
    for (int i = 0; i < 130; ++i) {
        Frame f;
        f.dt = i % 7 == 0 ? 0.021f : 1.0f / 60;
        f.reachability = static_cast<std::uint8_t>(i % 3);
        if (i % 5 == 0) f.input.tap(actions::kFire1);
        if (i > 40) f.input.setHeld(actions::kHoldBreath, true);
        f.input.setHeld("AddedLater", i % 11 == 0);
        f.input.aimYaw = i % 4 == 0 ? 0.0f : 0.25f * i;
        f.input.aimPitch = -0.125f * (i % 3);
        f.input.zoomDelta = i == 60 ? 1.0f : 0.0f;
        f.input.pointerX = 640, f.input.pointerY = 360.5f;
        f.input.pointerInside = i % 2 == 0;
        f.input.touch = i == 99;
        r.frames.push_back(f);
    }
    r.clicks = {{0, "Canvas/Briefing/OK"}, {77, "Canvas/Pause/Resume"}};
    r.checkpoints = {{59, 42, {{"Enemy (1)", 7}, {"mission counters", 9}}}, {119, 43, {}}};
    // The last answer sits at frame 130, one past the last frame index of 129, and must still be
    // accepted; the range test moves it to 131, which is refused. The first body is built with its
    // length, 17 characters of JSON plus a zero byte and 0xff, because a plain literal would end
    // at the zero.
    r.answers = {
        {0, 20, false, false, "http://127.0.0.1:8765/appdata", 200, false, false, "",
         std::string("{\"status\": \"200\"}\0\xff", 19)},
        {1, 44, true, true, "http://127.0.0.1:1/install", 0, true, false, "Connection refused", ""},
        {2, 130, false, false, "http://127.0.0.1:8765/missing", 404, false, true, "HTTP/1.1 404", "no"}};
    r.files = {{"chapter oldtown.bundle", std::string("QSBUNDLE\0\x01\x02", 11)}};
    return r;
}

// Numbers are compared without any tolerance, floats too, so a field stored with less precision
// would show up.
void expectSame(const Replay& a, const Replay& b) {
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.wallClock, b.wallClock);
    EXPECT_EQ(a.hour, b.hour);
    EXPECT_EQ(a.minute, b.minute);
    EXPECT_EQ(a.gameTime, b.gameTime);
    EXPECT_EQ(a.engineTime, b.engineTime);
    EXPECT_EQ(a.frameCount, b.frameCount);
    // The loop below indexes both lists by the length of the first, so unequal lengths must end
    // the comparison here. The ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        const Frame &x = a.frames[i], &y = b.frames[i];
        EXPECT_EQ(x.dt, y.dt) << i;
        EXPECT_EQ(x.reachability, y.reachability) << i;
        for (std::string_view name :
             {actions::kFire1, actions::kHoldBreath, std::string_view("AddedLater")}) {
            EXPECT_EQ(x.input.held(name), y.input.held(name)) << i << name;
            EXPECT_EQ(x.input.pressed(name), y.input.pressed(name)) << i << name;
            EXPECT_EQ(x.input.released(name), y.input.released(name)) << i << name;
        }
        // The frames are const, so forEachValue walks copies; turning each value into a double
        // lets one vector hold flags and floats alike.
        InputState xi = x.input, yi = y.input;
        std::vector<double> xv, yv;
        xi.forEachValue([&](auto& v) { xv.push_back(static_cast<double>(v)); });
        yi.forEachValue([&](auto& v) { yv.push_back(static_cast<double>(v)); });
        EXPECT_EQ(xv, yv) << i;
    }
    EXPECT_EQ(a.clicks, b.clicks);
    EXPECT_EQ(a.checkpoints, b.checkpoints);
    EXPECT_EQ(a.answers, b.answers);
    EXPECT_EQ(a.files, b.files);
}

TEST(ReplayFile, KeepsEveryFieldThroughAFile) {
    test::TempFolder dir;
    const Replay r = sample();
    std::string why;
    ASSERT_TRUE(writeFile(dir.file("a.qsreplay"), r, why)) << why;
    Replay back;
    ASSERT_TRUE(readFile(dir.file("a.qsreplay"), back, why)) << why;
    expectSame(r, back);
}

// Tries each length from 0 to one byte short of the whole, so no prefix may pass for a complete
// recording.
TEST(ReplayFile, EveryCutOffFileIsRefused) {
    const std::vector<std::uint8_t> bytes = encode(sample());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        Replay out;
        std::string why;
        ASSERT_FALSE(decode({bytes.data(), n}, out, why)) << n;
        EXPECT_FALSE(why.empty());
        // Very short prefixes may be refused for another reason, so up to 40 bytes any non-empty
        // message will do.
        if (n > 40) {
            EXPECT_NE(why.find("cut off"), std::string::npos) << n << ": " << why;
        }
    }
}

TEST(ReplayFile, DamageIsNamed) {
    const std::vector<std::uint8_t> good = encode(sample());
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        const char* says;
    } cases[] = {
        {"another file", [](auto& b) { b[0] = 'X'; }, "not a replay file"},
        {"a later format", [](auto& b) { b[8] = 9; }, "format version 9 is not supported"},
        {"a huge claimed size", [](auto& b) { b[15] = 0x7f; }, "more than 64 MiB"},
        {"a wrong checksum", [](auto& b) { b[16] ^= 1; }, "checksum"},
        {"a flipped content byte", [](auto& b) { b[b.size() / 2] ^= 0x5a; }, "damaged"},
        {"bytes after the content", [](auto& b) { b.push_back(0); }, "bytes after its content"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so one kind of damage never hides behind another.
        std::vector<std::uint8_t> bytes = good;
        c.spoil(bytes);
        Replay out;
        std::string why;
        EXPECT_FALSE(decode(bytes, out, why)) << c.what;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
    }
}

TEST(ReplayFile, FieldsOutsideTheirRangeAreRefused) {
    struct Case {
        const char* what;
        std::function<void(Replay&)> spoil;
        const char* says;
    } cases[] = {
        {"a negative frame", [](Replay& r) { r.frames[3].dt = -1; }, "frame length"},
        {"a frame of no number", [](Replay& r) { r.frames[3].dt = std::nanf(""); }, "not a number"},
        {"an unknown reachability", [](Replay& r) { r.frames[3].reachability = 9; }, "reachability"},
        {"a click after the end", [](Replay& r) { r.clicks[1].frame = 500; }, "click after the last frame"},
        {"a checkpoint after the end", [](Replay& r) { r.checkpoints[1].frame = 500; }, "checkpoint after"},
        {"an HTTP answer after the end", [](Replay& r) { r.answers[2].frame = 131; }, "HTTP answer after"},
        {"an HTTP status out of range", [](Replay& r) { r.answers[0].status = 1000; }, "out of range"},
        {"an hour of 24", [](Replay& r) { r.hour = 24; }, "clock"},
        {"a text too long", [](Replay& r) { r.start[0].second.assign(70000, 'x'); }, "longer than 64 KiB"},
    };
    for (const Case& c : cases) {
        Replay r = sample();
        c.spoil(r);
        Replay out;
        std::string why;
        // The field is spoiled before encoding, so the bytes themselves are intact and it is the
        // check on the value that has to refuse them.
        EXPECT_FALSE(decode(encode(r), out, why)) << c.what;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
    }
}

TEST(ReplayFile, AMissingFileSaysSo) {
    Replay out;
    std::string why;
    EXPECT_FALSE(readFile("/nonexistent/a.qsreplay", out, why));
    EXPECT_NE(why.find("/nonexistent/a.qsreplay"), std::string::npos) << why;
}

} // namespace
} // namespace qs::replay
