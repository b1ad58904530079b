#pragma once
// One command-line layer for every program, on CLI11: GNU long options as `--name VALUE` or `--name=VALUE`,
// `--help` and `--version` on standard output, every setting of docs/settings.md as an option, and one error
// format that names the option, on standard error:
//
//     quiverstone: --frames: expected a whole number from 1 to 1000000000, found "x"
//     quiverstone: unknown option --bogus
//     Run "quiverstone --help" for the options.
//
// For main():
//     qs::CommandLine cli("quiverstone", "The game.");
//     std::uint64_t frames = 0;
//     cli.addWholeNumber("--frames", frames, 1, 1000000000, "Frames to run");
//     cli.addSettings(qs::Settings::global());
//     if (auto exit = cli.parse(argc, argv)) return *exit;

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class Settings;

/// The version every program prints for --version.
std::string_view programVersion();

class CommandLine {
public:
    CommandLine(std::string program, std::string description);

    /// The CLI11 application, to add flags and options of the program's own.
    CLI::App& app() { return app_; }
    const std::string& program() const { return program_; }

    /// A whole number option, checked against [lo, hi] (overflow included) with the common error format.
    CLI::Option* addWholeNumber(const std::string& name, std::uint64_t& out, std::uint64_t lo,
                                std::uint64_t hi, const std::string& description);
    /// A text option; `check` returns an error message ("expected ..., found ...") or an empty string.
    CLI::Option* addText(const std::string& name, std::string& out, const std::string& description,
                         std::function<std::string(const std::string&)> check = {});

    /// Every setting as `--KEY VALUE`, with `--set KEY=VALUE` and `--settings FILE`, checked as the settings
    /// check them. A successful `parse` then loads `settings`: defaults, the settings file (`--settings
    /// FILE`, else `<app-data-dir>/quiverstone.json`), the user's
    /// `$XDG_CONFIG_HOME/quiverstone/quiverstone.json` when it exists, then these options; and sets the data
    /// folders.
    void addSettings(Settings& settings);

    /// Parses the arguments. Returns nothing to go on, or the exit code to leave with at once: 0 after
    /// --help or --version (printed on standard output), 2 after a bad command line (printed on standard
    /// error, naming the option).
    std::optional<int> parse(int argc, const char* const* argv);
    std::optional<int> parse(const std::vector<std::string>& args);

private:
    std::optional<int> fail(const std::string& message);

    std::string program_;
    CLI::App app_;
    Settings* settings_ = nullptr;
    /// The settings' options, in the order of their definitions (reserved: CLI11 keeps their addresses).
    struct SettingValue {
        std::string key;
        std::string value;
        CLI::Option* option;
    };
    std::vector<SettingValue> settingValues_;
    std::vector<std::string> sets_;
};

/// Checks a number of a text: empty if `text` is a whole number in [lo, hi], else the error message.
std::string checkWholeNumber(const std::string& text, std::uint64_t lo, std::uint64_t hi);
/// Reads a whole number (assumes `checkWholeNumber` passed).
std::uint64_t readWholeNumber(const std::string& text);

} // namespace qs
