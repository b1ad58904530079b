// The game in its window on the real scenes, under a virtual display with Mesa's software renderer: the first
// scene, a mission frame by day and by night, a night level through the scope, the result screen, and every
// menu screen, checked by their pixels.

#include "../engine/render/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    /// Mean brightness (0 to 255) of a box given in fractions of the picture.
    double brightness(double x0, double y0, double x1, double y1) const {
        double sum = 0;
        int n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x, ++n) {
                const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                sum += (p[0] + p[1] + p[2]) / 3.0;
            }
        return n ? sum / n : 0;
    }
    /// Mean colourfulness (the spread of R, G and B, 0 to 255) of a box in pixels.
    double saturation(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                sum += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            }
        return n ? sum / n : 0;
    }
    /// Mean of one channel (0 red, 1 green, 2 blue) of a box given in fractions of the picture.
    double channel(int c, double x0, double y0, double x1, double y1) const {
        double sum = 0;
        int n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x, ++n)
                sum += rgba[(static_cast<std::size_t>(y) * w + x) * 4 + c];
        return n ? sum / n : 0;
    }
    /// How many pixels of a box (fractions) are link blue: strongly blue, little red.
    int bluePixels(double x0, double y0, double x1, double y1) const {
        int count = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
                const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                if (p[2] > 170 && p[0] < 90) ++count;
            }
        return count;
    }
    /// How many pixels of a box (pixels) are gold: much more red than blue.
    int goldPixels(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                if (p[0] > 150 && p[0] > p[2] + 100) ++count;
            }
        return count;
    }
    /// The brightest pixel of a box (0 to 255).
    double maximum(double x0, double y0, double x1, double y1) const {
        double most = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
                const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                most = std::max(most, (p[0] + p[1] + p[2]) / 3.0);
            }
        return most;
    }
    /// How many distinct grey levels a box holds: text and edges give many, a flat fill one.
    int levels(double x0, double y0, double x1, double y1) const {
        std::vector<bool> seen(256);
        int count = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
                const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                int g = (p[0] + p[1] + p[2]) / 3;
                if (!seen[g]) seen[g] = true, ++count;
            }
        return count;
    }
};

struct ScreenshotTest : ::testing::Test {
    std::filesystem::path temp =
        std::filesystem::temp_directory_path() / ("qs-shots-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(temp); }
    void TearDown() override { std::filesystem::remove_all(temp); }

    Picture shoot(const std::string& name, const std::string& args) {
        const std::string file = (temp / (name + ".png")).string();
        // The window's system libraries keep allocations until exit that a leak check would report.
        const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(QS_APP) + " --data-dir '" +
                                (temp / "data").string() + "' --app-data-dir '" + QS_SOURCE_DIR +
                                "/data' --frames 20 --screenshot '" + file + "' " + args + " > '" +
                                (temp / (name + ".log")).string() + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        Picture pic;
        int n = 0;
        unsigned char* data = stbi_load(file.c_str(), &pic.w, &pic.h, &n, 4);
        if (!data) {
            ADD_FAILURE() << "no picture " << file;
            return pic;
        }
        pic.rgba.assign(data, data + static_cast<std::size_t>(pic.w) * pic.h * 4);
        stbi_image_free(data);
        return pic;
    }
};

TEST_F(ScreenshotTest, RealScenesByDayAndNight) {
    qs::test::XvfbDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";

    Picture first = shoot("first", "--scene termandcondition");
    ASSERT_GT(first.w, 0);
    EXPECT_GT(first.levels(0, 0, 1, 1), 1) << "the first scene is blank";

    const std::string mission = "--scene MyScene --press Canvas/Briefing/OK ";
    Picture day = shoot("day", mission + "--clock 12:00");
    Picture night = shoot("night", mission + "--clock 22:00");
    ASSERT_GT(day.w, 0);
    ASSERT_GT(night.w, 0);
    // The sky fills the top of the view: the night sky is darker than the day sky.
    const double daySky = day.brightness(0.1, 0.02, 0.9, 0.2),
                 nightSky = night.brightness(0.1, 0.02, 0.9, 0.2);
    EXPECT_GT(daySky, nightSky + 40) << "day " << daySky << ", night " << nightSky;
    EXPECT_GT(day.levels(0, 0, 1, 1), 8) << "the mission frame has no detail";

    // Level 20 at night through the scope: outside the lens black to the last pixel where no HUD plate
    // covers it (the lower left corner, the band left of the lens), inside it the night scene brightened by
    // the scope: the moonlit ground, lit windows, the reticle.
    Picture scoped =
        shoot("scope", "--scene MyScene --level 20 --clock 22:00 --zoom 1 --press Canvas/Briefing/OK");
    ASSERT_GT(scoped.w, 0);
    EXPECT_LT(scoped.maximum(0, 0.8, 0.2, 1), 1) << "the scope's surround is not black in its corner";
    EXPECT_LT(scoped.maximum(0, 0.35, 0.2, 0.65), 1) << "the scope's surround is not black beside the lens";
    EXPECT_GT(scoped.brightness(0.4, 0.3, 0.6, 0.7), 15) << "the lens shows nothing of the night";
    EXPECT_GT(scoped.levels(0.35, 0.3, 0.65, 0.7), 12) << "the lens shows no detail";

    // The result screen after a completed mission: its panel's text stands out of the panel.
    Picture result = shoot("result", "--scene GameOver");
    ASSERT_GT(result.w, 0);
    EXPECT_GT(result.levels(0.3, 0.05, 0.7, 0.3), 4) << "no text on the result screen";
}

TEST_F(ScreenshotTest, EveryScreenOfTheChainAsAPlayerSeesIt) {
    qs::test::XvfbDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const std::string online = "--network online ";

    // The first start asks for the privacy policy: a panel with its text, a blue underlined link and a green
    // accept button.
    Picture first = shoot("policy", online);
    ASSERT_GT(first.w, 0);
    EXPECT_GT(first.levels(0.25, 0.38, 0.75, 0.52), 8) << "no policy text";
    EXPECT_GT(first.bluePixels(0.25, 0.38, 0.75, 0.52), 100) << "no link in the policy text";
    EXPECT_GT(first.channel(1, 0.37, 0.65, 0.45, 0.72), first.channel(0, 0.37, 0.65, 0.45, 0.72) + 40)
        << "the accept button is not green";

    // The main menu: a title, a green play button, a red quit button.
    Picture menu = shoot("menu", online + "--scene MainMenu");
    ASSERT_GT(menu.w, 0);
    EXPECT_GT(menu.levels(0.3, 0.06, 0.7, 0.16), 8) << "no title";
    EXPECT_GT(menu.channel(1, 0.36, 0.29, 0.42, 0.33), menu.channel(0, 0.36, 0.29, 0.42, 0.33) + 40)
        << "the play button is not green";
    EXPECT_GT(menu.channel(0, 0.41, 0.85, 0.46, 0.87), menu.channel(1, 0.41, 0.85, 0.46, 0.87) + 40)
        << "the quit button is not red";

    // The settings panel over the menu: its sliders are drawn with their blue fill.
    Picture settings = shoot("settings", online + "--scene MainMenu --press Canvas/Settings");
    ASSERT_GT(settings.w, 0);
    EXPECT_GT(settings.bluePixels(0.41, 0.24, 0.66, 0.54), 200) << "no sliders";
    EXPECT_GT(settings.levels(0.35, 0.11, 0.65, 0.19), 8) << "no title on the settings panel";

    // Level selection with levels 1 and 2 open in the save file (written by a scenario in the same data
    // folder): levels 1 and 2 are coloured, the locked ones grey with a gold padlock in their lower right
    // corner, and the chapter is named.
    const std::string script = (temp / "open-two.scenario").string();
    std::ofstream(script) << "load termandcondition\nframes 1\n"
                             "set SingltonClass SingltonClass data/levelsUnlocked 2\nsave-progress\n";
    const std::string open = "ASAN_OPTIONS=detect_leaks=0 " + std::string(QS_APP) +
                             " --headless --data-dir '" + (temp / "data").string() + "' --app-data-dir '" +
                             QS_SOURCE_DIR + "/data' --script '" + script + "' > '" +
                             (temp / "open.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(open.c_str()), 0) << open;
    Picture levels = shoot("levels", online + "--scene LevelSelection");
    ASSERT_GT(levels.w, 0);
    ASSERT_EQ(levels.w, 1280) << "the boxes below are in pixels of a 1280 x 720 window";
    auto buttonColour = [&](int n) {
        const int row = (n - 1) / 10, col = (n - 1) % 10;
        const int cx = 640 - 495 + col * 110, cy = 290 + row * 100; // the grid of tools/make_menu_scenes.py
        return levels.saturation(cx - 30, cy - 28, cx - 22, cy - 20);
    };
    auto padlock = [&](int n) { // the padlock's 26 x 26 box, 32 right and 24 down of the button's centre
        const int cx = 640 - 495 + (n - 1) % 10 * 110 + 32, cy = 290 + (n - 1) / 10 * 100 + 24;
        return levels.goldPixels(cx - 13, cy - 13, cx + 13, cy + 13);
    };
    // Progress: a green "DONE" bar along the bottom of level 1, a white "NEXT" bar under level 2.
    auto bar = [&](int n) {
        const int cx = 640 - 495 + (n - 1) % 10 * 110, cy = 290 + (n - 1) / 10 * 100 + 31;
        return std::pair{
            levels.saturation(cx - 40, cy - 6, cx - 30, cy + 6),
            levels.maximum((cx - 40) / 1280.0, (cy - 6) / 720.0, (cx - 30) / 1280.0, (cy + 6) / 720.0)};
    };
    EXPECT_GT(bar(1).first, 60) << "no green mark on the completed level";
    EXPECT_GT(bar(2).second, 230) << "no bright mark on the next level";
    EXPECT_LT(bar(3).second, 200) << "a locked level is marked";
    for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE(n);
        if (n <= 2) {
            EXPECT_GT(buttonColour(n), 60) << "an open level is not coloured";
            EXPECT_EQ(padlock(n), 0) << "an open level shows a padlock";
        } else {
            EXPECT_LT(buttonColour(n), 15) << "a locked level is not grey";
            EXPECT_GT(padlock(n), 80) << "a locked level shows no padlock";
        }
    }
    EXPECT_GT(levels.levels(0.3, 0.19, 0.7, 0.25), 8) << "the chapter is not named";
}

} // namespace
