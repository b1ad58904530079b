// The command-line layer every program uses: option forms, the settings as options, their layers, and one
// error format for bad command lines.

#include "platform/CommandLine.h"

#include "platform/Folders.h"
#include "platform/Settings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>

namespace {

using qs::CommandLine;
using qs::Settings;
using qs::test::TempFolder;

/// A program with a flag, a whole number and a text of its own, beside the settings.
struct Program {
    // The options registered in the constructor write into the fields below, so a test reads the
    // outcome of a parse straight from the Program it passed in.
    CommandLine cli{"prog", "A test program."};
    bool headless = false;
    std::uint64_t frames = 0;
    std::string script;
    Settings settings;
    // The body runs once the fields and `settings` exist, so each option is bound to a finished
    // object. The bounds 1 and 1000 given for --frames are the ones its error line quotes.
    Program() {
        cli.app().add_flag("--headless", headless, "no window");
        cli.addWholeNumber("--frames", frames, 1, 1000, "frames");
        cli.addText("--script", script, "a script");
        cli.addSettings(settings);
    }
};

// What one parse did. An empty `exit` means the program may carry on; a value is the code it
// should end with, 0 after help or version and 2 after a bad command line.
struct Parsed {
    std::optional<int> exit;
    std::string out, err;
};

// Parses `args`, which hold no program name, while both output streams are captured. GoogleTest
// allows one capture per stream at a time, so both are ended here before the next call can start
// its own.
Parsed run(Program& p, std::vector<std::string> args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Parsed r;
    r.exit = p.cli.parse(args);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// Both spellings of a value are mixed in one command line, `--frames=10` beside `--script` and its
// text. Settings arrive by their own option, such as --network, or through --set as KEY=VALUE, and
// are read back from the same Settings object.
TEST(CommandLine, TakesGnuLongOptionsWithASpaceOrAnEqualsSign) {
    TempFolder appData;
    Program p;
    Parsed r =
        run(p, {"--headless", "--frames=10", "--script", "a b.scenario", "--set", "application-id=a.b",
                "--network", "online", "--probe-url=http://127.0.0.1:1/p", "--app-data-dir", appData.path()});
    // Tests whether a code is present, not its value: an optional holding 0 is also true, so
    // ending as help does would fail here too. The values below mean nothing after a failed parse,
    // hence the ASSERT.
    ASSERT_FALSE(r.exit) << r.err;
    EXPECT_TRUE(p.headless);
    EXPECT_EQ(p.frames, 10u);
    // No shell splits the arguments here, so the space is part of a single argument and must
    // survive.
    EXPECT_EQ(p.script, "a b.scenario");
    EXPECT_EQ(p.settings.getString("application-id"), "a.b");
    EXPECT_EQ(p.settings.getString("network"), "online");
    EXPECT_EQ(p.settings.getString("probe-url"), "http://127.0.0.1:1/p");
    EXPECT_EQ(p.settings.origin("network"), "command line");
}

TEST(CommandLine, HelpAndVersionGoToStandardOutputAndExitZero) {
    for (const char* flag : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(flag);
        // A fresh Program for each flag, so nothing that one parse leaves behind reaches the next.
        Program p;
        Parsed r = run(p, {flag});
        // An empty optional is not equal to one holding 0, so a parse that prints the help but
        // lets the program carry on fails.
        EXPECT_EQ(r.exit, std::optional<int>(0));
        EXPECT_TRUE(r.err.empty()) << r.err;
        // The version line is compared whole. The help is only searched for option names, from the
        // program's own and from the settings, so its wording and layout can change freely.
        if (std::string(flag) == "--version")
            EXPECT_EQ(r.out, "prog " + std::string(qs::programVersion()) + "\n");
        else
            for (const char* listed : {"--frames", "--script", "--network", "--set", "--version"})
                EXPECT_NE(r.out.find(listed), std::string::npos) << listed << " is not in the help";
    }
}

// Each case gives the arguments and the start of the expected error. For `--bogus=x` the line
// names only `--bogus`, without the value attached to it.
TEST(CommandLine, BadCommandLinesExitTwoWithOneLineNamingTheOption) {
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    // A value far longer than an error line may be. Its case expects only the first few sevens,
    // and the size limit below shows that the rest was not echoed.
    const std::string huge(100000, '7');
    // 18446744073709551616 is 2 to the power 64, one more than an unsigned 64-bit number can hold.
    // It must be refused with the text as typed, not wrapped round to 0.
    const std::vector<Case> cases = {
        {{"--bogus", "x"}, "prog: unknown option --bogus"},
        {{"--bogus=x"}, "prog: unknown option --bogus"},
        {{"stray"}, "prog: unexpected argument \"stray\""},
        {{"--frames"}, "prog: --frames: needs a value"},
        {{"--frames", "many"}, "prog: --frames: expected a whole number from 1 to 1000, found \"many\""},
        {{"--frames=0"}, "prog: --frames: expected a whole number from 1 to 1000, found \"0\""},
        {{"--frames", "18446744073709551616"},
         "prog: --frames: expected a whole number from 1 to 1000, found \"18446744073709551616\""},
        {{"--frames", "-1"}, "prog: --frames: expected a whole number from 1 to 1000, found \"-1\""},
        {{"--network", "maybe"}, "prog: --network: expected one of auto|online|offline, found \"maybe\""},
        {{"--config-server", "ftp://x"}, "prog: --config-server: expected an http:// or https:// address"},
        {{"--http-max-body-bytes", "-1"}, "prog: --http-max-body-bytes: expected a whole number from 1 to"},
        {{"--ad-close-seconds", "nan"}, "prog: --ad-close-seconds: expected a number, found \"nan\""},
        {{"--admob-fill", "sometimes"}, "prog: --admob-fill: expected always, never or a number of seconds"},
        {{"--video-ad-game-id", huge}, "prog: --video-ad-game-id: expected 7 decimal digits, found \"7777"},
        {{"--set", "nosuchkey=1"}, "prog: --set: unknown setting \"nosuchkey\""},
        {{"--set", "novalue"}, "prog: --set: expected KEY=VALUE, found \"novalue\""},
    };
    for (const Case& c : cases) {
        // The label takes at most 20 characters of the value, or the huge case would flood a
        // failure report.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1].substr(0, 20) : ""));
        Program p;
        Parsed r = run(p, c.args);
        EXPECT_EQ(r.exit, std::optional<int>(2));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: 0 when the error begins with the line, npos otherwise.
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
        EXPECT_LT(r.err.size(), 300u) << "a huge value is cut in the error line";
        EXPECT_NE(r.err.find("Run \"prog --help\" for the options."), std::string::npos) << r.err;
        // A refused command line leaves this setting at its default, also in the case where
        // --network itself had the bad value.
        EXPECT_EQ(p.settings.getString("network"), "auto");
    }
}

TEST(CommandLine, ASettingsFileNamedOnTheCommandLineMustBeRead) {
    TempFolder dir;
    // The folder must exist before the cases run, or its path would be reported as missing instead
    // of as a folder.
    std::filesystem::create_directories(dir.file("folder"));
    // Paths that exist but cannot serve as settings, and one that does not exist. /dev/zero never
    // ends, so it has to be refused by its kind and not by reading it through.
    const struct {
        std::string file;
        const char* reason;
    } cases[] = {
        {dir.file("missing.json"), "no such file"},
        {dir.file("folder"), "a folder, not a file"},
        {"/dev/zero", "not a regular file"},
        {dir.write("cut.json", R"({"network": )"), "not JSON"},
        {dir.write("array.json", "[]"), "not an object"},
        {dir.write("deep.json", "{\"network\": " + std::string(5000, '[') + std::string(5000, ']') + "}"),
         "nested deeper than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Program p;
        Parsed r = run(p, {"--settings", c.file});
        EXPECT_EQ(r.exit, std::optional<int>(2));
        // The error must begin with the path it was given; the reason may stand anywhere after it.
        EXPECT_EQ(r.err.rfind("prog: settings file " + c.file + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    // The default file may be absent: the built-in defaults then hold.
    TempFolder appData;
    // This folder holds no quiverstone.json and no --settings names one, so the missing file is
    // not an error, unlike missing.json above.
    Program p;
    Parsed r = run(p, {"--app-data-dir", appData.path()});
    EXPECT_FALSE(r.exit) << r.err;
    EXPECT_EQ(p.settings.getString("network"), "auto");
}

// Each layer sets a key that a later one overrides or leaves alone: application-id goes from the
// file to --set, probe-url from the file to the user's file, and store-host stays as the file has
// it.
TEST(CommandLine, SettingsComeFromTheFileThenTheUsersFileThenTheCommandLine) {
    TempFolder appData, data, config;
    appData.write("quiverstone.json",
                  R"({"application-id": "from.file", "store-host": "https://store.example",
                                          "probe-url": "http://127.0.0.1:1/installed"})");
    config.write("quiverstone/quiverstone.json", R"({"probe-url": "http://127.0.0.1:2/user"})");
    // The text is copied because changing the environment may invalidate the pointer from getenv.
    // Afterwards the pointer only tells whether the variable was set at all.
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    std::string saved = oldConfig ? oldConfig : "";
    // Must come before the parse, which looks for the user's file in the quiverstone folder under
    // this path.
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);

    Program p;
    Parsed r = run(p, {"--app-data-dir", appData.path(), "--set", "application-id=from.args", "--data-dir",
                       data.path()});
    ASSERT_FALSE(r.exit) << r.err;
    // The path reported is that of the installed file, even though the user's file was read as
    // well.
    EXPECT_EQ(p.settings.filePath(), appData.path() + "/quiverstone.json");
    EXPECT_EQ(p.settings.getString("application-id"), "from.args");
    EXPECT_EQ(p.settings.getString("store-host"), "https://store.example");
    EXPECT_EQ(p.settings.getString("probe-url"), "http://127.0.0.1:2/user") << "the user's file wins";
    EXPECT_EQ(qs::folders::applicationDataPath(), appData.path());
    EXPECT_EQ(qs::folders::persistentDataPath(), data.path());

    // --settings names another file; every load starts from the defaults.
    TempFolder other;
    std::string file = other.write("mine.json", R"({"application-id": "other.file"})");
    Program second;
    r = run(second, {"--settings", file});
    ASSERT_FALSE(r.exit) << r.err;
    // Neither `from.args` nor `from.file` carries over from the first Program, and store-host,
    // which this file leaves out, is back at its built-in value.
    EXPECT_EQ(second.settings.getString("application-id"), "other.file");
    EXPECT_EQ(second.settings.getString("store-host"), "https://play.google.com");

    // A variable that was not set is removed again, since an empty value is not the same as none
    // for code that tests the pointer.
    if (oldConfig)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
