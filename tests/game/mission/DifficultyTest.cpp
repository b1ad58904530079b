// The difficulty curve, as measured: docs/difficulty.md is the committed output of
// `quiverstone --headless --bot human --survey N` (docs/mission.md). The human-like bot must win every level
// in most tries, and what a level costs it must rise from the first level to the last without a fall
// steeper than the runs' own scatter.

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    int level = 0, won = 0, runs = 0;
    double perWin = 0; // seconds of play per mission won
};

std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string cell;
    std::getline(in, cell, '|'); // before the first bar
    while (std::getline(in, cell, '|')) {
        const auto a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
        out.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
    }
    return out;
}

std::vector<Row> readTable(const std::string& path) {
    std::ifstream in(path);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| ", 0) != 0 || line.rfind("| level", 0) == 0) continue;
        const std::vector<std::string> c = cells(line);
        if (c.size() < 8) continue;
        Row r;
        r.level = std::stoi(c[0]);
        const auto slash = c[1].find('/');
        r.won = std::stoi(c[1].substr(0, slash));
        r.runs = std::stoi(c[1].substr(slash + 1));
        r.perWin = c[7] == "-" ? 1e9 : std::stod(c[7]);
        rows.push_back(r);
    }
    return rows;
}

TEST(Difficulty, TheMeasuredCurveRisesAndEveryLevelIsWonInMostTries) {
    const std::vector<Row> rows = readTable(std::string(QS_SOURCE_DIR) + "/docs/difficulty.md");
    ASSERT_EQ(rows.size(), 30u) << "docs/difficulty.md holds no table of the thirty levels";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i + 1));
        ASSERT_EQ(rows[i].level, static_cast<int>(i) + 1);
        ASSERT_GE(rows[i].runs, 5) << "too few runs to measure a level";
        EXPECT_GT(2 * rows[i].won, rows[i].runs) << "the human-like bot loses this level in most tries";
    }
    // Smoothed over three levels, the cost never falls by more than a quarter from one level to the next,
    // and the last five levels cost at least twice what the first five do.
    auto smooth = [&](std::size_t i) {
        const std::size_t a = i == 0 ? 0 : i - 1, b = std::min(i + 1, rows.size() - 1);
        double sum = 0;
        for (std::size_t k = a; k <= b; ++k)
            sum += rows[k].perWin;
        return sum / static_cast<double>(b - a + 1);
    };
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(smooth(i), 0.75 * smooth(i - 1)) << "the curve falls at level " << i + 1;
    double first = 0, last = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        first += rows[i].perWin;
        last += rows[rows.size() - 1 - i].perWin;
    }
    EXPECT_GE(last, 2 * first) << "the last levels are not harder than the first";
}

} // namespace
