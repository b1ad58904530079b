// The Range header of file requests: which bytes are sent, and when the answer is 200, 206 or 416.

#include "ByteRanges.h"
#include "FormBody.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using liveops::RangeAnswer;
using Kind = liveops::RangeAnswer::Kind;

// Runs tables of request text through the server's parsers and compares the answers. Range headers
// are read against a 100-byte file with a cap of sixteen ranges, giving the whole file, a list of
// parts or a refusal. The second test covers which text can be stored and how URL paths are
// decoded.
TEST(ByteRanges, ReadsTheRangeHeaderOfAFileOf100Bytes) {
    struct Case {
        std::string header;
        Kind kind;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges; // first, length
    };
    // Grows into "bytes=0-0,1-1" and so on up to 16-16, one range over the cap. Cutting at the
    // last comma gives the sixteen that are still served.
    std::string seventeen = "bytes=0-0";
    for (int i = 1; i < 17; ++i)
        seventeen += "," + std::to_string(i) + "-" + std::to_string(i);
    std::string sixteen = seventeen.substr(0, seventeen.rfind(','));
    // Sixteen times the whole file: within the cap on ranges, but 1600 bytes asked of 100.
    std::string sixteenWhole = "bytes=0-";
    for (int i = 1; i < 16; ++i)
        sixteenWhole += ",0-";
    // The cap counts ranges as asked: seventeen touching bytes would merge into one range and are
    // still refused. The byte total is also taken before merging, so 0-60 with 40- asks for 121
    // bytes and gets the whole file, while 0-49 with 50-99 asks for exactly 100 and stays partial.
    // A start past the end is unsatisfiable, but 18446744073709551616 is 2^64, too large for 64
    // bits, and the header is ignored.
    const std::vector<Case> cases = {
        {"", Kind::Whole, {}},
        {"bytes=0-9", Kind::Partial, {{0, 10}}},
        {"bytes=90-", Kind::Partial, {{90, 10}}},
        {"bytes=-5", Kind::Partial, {{95, 5}}},
        {"bytes=-500", Kind::Partial, {{0, 100}}},
        {"bytes=95-200", Kind::Partial, {{95, 5}}},
        {"bytes=99-99", Kind::Partial, {{99, 1}}},
        {"bytes= 0-1 , 4-5", Kind::Partial, {{0, 2}, {4, 2}}},
        {"bytes=100-", Kind::Unsatisfiable, {}},
        {"bytes=999999999-", Kind::Unsatisfiable, {}},
        {"bytes=-0", Kind::Unsatisfiable, {}},
        {"bytes=200-300,0-0", Kind::Partial, {{0, 1}}}, // one of them can be served
        {sixteen, Kind::Partial, {}},                   // the cap: sixteen are served
        {seventeen, Kind::Unsatisfiable, {}},
        {"bytes=" + std::string(100000, ','), Kind::Whole, {}},
        // Overlapping or touching ranges are sent once, merged in the place of the first.
        {"bytes=0-9,5-14", Kind::Partial, {{0, 15}}},
        {"bytes=50-59,0-9,10-19", Kind::Partial, {{50, 10}, {0, 20}}},
        {"bytes=0-4,10-14,3-11", Kind::Partial, {{0, 15}}},
        {"bytes=-10,90-", Kind::Partial, {{90, 10}}},
        {"bytes=0-49,50-99", Kind::Partial, {{0, 100}}},
        // More bytes than the file holds: the file, once.
        {sixteenWhole, Kind::Whole, {}},
        {"bytes=0-60,40-", Kind::Whole, {}},
        // Not understood: ignored, the whole file is sent.
        {"bytes=5-2", Kind::Whole, {}},
        {"bytes=x-3", Kind::Whole, {}},
        {"bytes=3", Kind::Whole, {}},
        {"items=0-3", Kind::Whole, {}},
        {"bytes=18446744073709551616-", Kind::Whole, {}},
    };
    for (const Case& c : cases) {
        RangeAnswer got = liveops::readRanges(c.header, 100, 16);
        EXPECT_EQ(got.kind, c.kind) << c.header.substr(0, 80);
        // A Partial case with no ranges listed checks the kind alone.
        if (c.kind != Kind::Partial || c.ranges.empty()) continue;
        ASSERT_EQ(got.ranges.size(), c.ranges.size()) << c.header;
        for (std::size_t i = 0; i < c.ranges.size(); ++i) {
            EXPECT_EQ(got.ranges[i].first, c.ranges[i].first) << c.header;
            EXPECT_EQ(got.ranges[i].length, c.ranges[i].second) << c.header;
        }
    }
    EXPECT_EQ(liveops::readRanges("bytes=0-", 0, 16).kind, Kind::Unsatisfiable)
        << "an empty file has no byte 0";
}

// Storable text is well-formed UTF-8 without a zero byte. The case holding one passes its length,
// since a plain literal would end at the zero.
TEST(FormBody, TellsTextEitherDatabaseKeepsAsItIs) {
    struct Case {
        std::string text;
        bool storable;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"Quiverstone 'x' \"y\" \\ ; --", true},
        {"é ü 中文 🎯", true},
        {std::string("a\0b", 3), false},
        {"\xff", false},
        {"\xc3", false},             // cut off
        {"\xc0\xaf", false},         // overlong "/"
        {"\xed\xa0\x80", false},     // a UTF-16 surrogate
        {"\xf4\x90\x80\x80", false}, // past U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(liveops::isStorableText(c.text), c.storable) << c.text;
    std::string path;
    // In a path a plus stays a plus, unlike in form data, and hex digits count in either case. An
    // escape cut short makes the decoding fail.
    ASSERT_TRUE(liveops::decodeUrlPath("/a+b%20c%2e%2E", path));
    EXPECT_EQ(path, "/a+b c..");
    EXPECT_FALSE(liveops::decodeUrlPath("/a%2", path));
}

} // namespace
