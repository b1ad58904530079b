// The game in its window on the real scenes, under a virtual display with Mesa's software renderer: the first
// scene, a mission frame by day and by night, a night level through the scope, and the result screen,
// checked by their pixels.

#include "../engine/render/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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
    Picture scoped = shoot("scope", "--level 20 --clock 22:00 --zoom 1 --press Canvas/Briefing/OK");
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

} // namespace
