/*
 * Builds the command line on CLI11 and turns its outcome into either "go on" or an exit code.
 * Options are registered first and keep references to the variables they fill, so those must
 * outlive the parse. Parsing checks each value as text, reports leftovers, and then passes the
 * collected settings to Settings::load as one list of overrides. Failures share one output format
 * and the exit code 2.
 */
#include "platform/CommandLine.h"

#include "platform/Settings.h"

#include <charconv>
#include <cstdio>

#ifndef QS_VERSION
#define QS_VERSION "0.0.0"
#endif

namespace qs {

std::string_view programVersion() {
    return QS_VERSION;
}

namespace {

/// A value as an error line shows it: long values are cut so that the line stays readable.
std::string shown(const std::string& value) {
    constexpr std::size_t kMax = 60;
    return value.size() <= kMax ? value : value.substr(0, kMax) + "...";
}

// Gives the placeholder that the help text prints after an option, such as "--data-dir DIR". Text
// settings leave the switch and are told apart by their key.
std::string typeName(const SettingDef& def) {
    switch (def.type) {
    case SettingType::Choice:
        return std::string(def.choices);
    case SettingType::Url:
    case SettingType::BaseUrl:
        return "URL";
    case SettingType::Integer:
    case SettingType::Digits:
        return "N";
    case SettingType::Number:
        return "SECONDS";
    case SettingType::Fill:
        return "always|never|SECONDS";
    case SettingType::Flag:
        return "true|false";
    case SettingType::Text:
        break;
    }
    if (def.key == "settings") return "FILE";
    return def.key.ends_with("-dir") ? "DIR" : "TEXT";
}

} // namespace

std::string checkWholeNumber(const std::string& text, std::uint64_t lo, std::uint64_t hi) {
    std::uint64_t n = 0;
    // For an unsigned target from_chars takes no sign, so "-1" fails. "12x" stops at the x, before
    // the end of the text, and a number beyond 64 bits sets ec; all of these get the same message
    // as a value outside the range.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi)
        return "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
               ", found \"" + shown(text) + "\"";
    return {};
}

std::uint64_t readWholeNumber(const std::string& text) {
    // Text that does not start with a digit leaves this 0, and trailing characters are ignored,
    // which is why the check has to run first.
    std::uint64_t n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

// app_ is built from program_, which works because the class declares program_ before app_.
CommandLine::CommandLine(std::string program, std::string description)
    : program_(std::move(program)), app_(std::move(description), program_) {
    app_.set_help_flag("-h,--help", "Print this help and exit");
    app_.set_version_flag("--version", program_ + " " + std::string(programVersion()),
                          "Print the version and exit");
    app_.allow_extras(true); // unknown arguments are reported in the common format, below
    app_.get_formatter()->column_width(36);
}

CLI::Option* CommandLine::addWholeNumber(const std::string& name, std::uint64_t& out, std::uint64_t lo,
                                         std::uint64_t hi, const std::string& description) {
    // The option is taken as a string so that the validator below sees the raw text and words the
    // error itself. The callback runs only when the option is given, so `out` otherwise keeps the
    // caller's default.
    auto* option = app_.add_option_function<std::string>(
        name, [&out](const std::string& text) { out = readWholeNumber(text); }, description);
    option->check(CLI::Validator([lo, hi](std::string& text) { return checkWholeNumber(text, lo, hi); },
                                 std::to_string(lo) + ".." + std::to_string(hi)));
    option->type_name("N");
    return option;
}

CLI::Option* CommandLine::addText(const std::string& name, std::string& out, const std::string& description,
                                  std::function<std::string(const std::string&)> check) {
    auto* option = app_.add_option(name, out, description);
    // An empty string tells CLI11 that the value passed. Without a `check` function any text is
    // accepted.
    if (check) option->check(CLI::Validator([check](std::string& text) { return check(text); }, ""));
    return option;
}

void CommandLine::addSettings(Settings& settings) {
    settings_ = &settings;
    auto* group = app_.add_option_group("Settings", "Any setting of docs/settings.md");
    const auto& defs = Settings::definitions();
    // The loop pushes one entry per definition, so this capacity is exactly enough. A further push
    // would move the entries and leave the registered options writing to freed strings.
    settingValues_.reserve(defs.size());
    for (const SettingDef& def : defs) {
        settingValues_.push_back({std::string(def.key), {}, nullptr});
        const std::string key(def.key);
        auto* option =
            group->add_option("--" + key, settingValues_.back().value, std::string(def.description));
        // A repeated option is no error: "--network online --network offline" gives offline.
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        settingValues_.back().option = option;
        option->type_name(typeName(def));
        option->check(CLI::Validator(
            [key](std::string& text) {
                std::string error;
                if (Settings::check(key, text, &error)) return std::string();
                // The option is named by the error line already; keep only the reason.
                if (const std::string prefix = "setting " + key + ": "; error.rfind(prefix, 0) == 0)
                    error.erase(0, prefix.size());
                return error;
            },
            ""));
    }
    auto* set = group->add_option("--set", sets_, "Any setting, as KEY=VALUE");
    set->type_name("KEY=VALUE");
    set->check(CLI::Validator(
        [](std::string& kv) {
            // Splits at the first '=', so a value may contain more of them: "a=b=c" is key "a"
            // with value "b=c". An '=' at position 0 would leave the key empty and is refused.
            std::size_t eq = kv.find('=');
            if (eq == std::string::npos || eq == 0) return "expected KEY=VALUE, found \"" + shown(kv) + "\"";
            std::string error;
            if (Settings::check(kv.substr(0, eq), kv.substr(eq + 1), &error)) return std::string();
            return error + " (docs/settings.md lists the settings)";
        },
        ""));
}

// Returns the code as an optional so that `parse` can pass it straight on to its caller.
std::optional<int> CommandLine::fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nRun \"%s --help\" for the options.\n", program_.c_str(), message.c_str(),
                 program_.c_str());
    return 2;
}

std::optional<int> CommandLine::parse(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Skips argv[0], the program's own path.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return parse(args);
}

std::optional<int> CommandLine::parse(const std::vector<std::string>& args) {
    // CLI11 takes the arguments in reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app_.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app_.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(app_.help("", CLI::AppFormatMode::All).c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s %s\n", program_.c_str(), std::string(programVersion()).c_str());
        return 0;
    } catch (const CLI::ArgumentMismatch& e) {
        // CLI11 says "--frames: 1 required TEXT missing"; keep the option's name only.
        std::string what = e.what();
        // In that example the dashes are at 0 and the colon at 8, which leaves "--frames". A
        // message that names no long option is shown whole.
        std::size_t dashes = what.find("--");
        if (dashes == std::string::npos) return fail(what);
        std::size_t end = what.find_first_of(": ", dashes);
        return fail(what.substr(dashes, end - dashes) + ": needs a value");
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }
    std::vector<std::string> extras = app_.remaining();
    // Only the first leftover is reported. "--bogus=3" is cut at the '=' and shown as --bogus,
    // while a lone "-" counts as an unexpected argument.
    if (!extras.empty()) {
        const std::string& first = extras.front();
        if (first.size() > 1 && first[0] == '-')
            return fail("unknown option " + shown(first.substr(0, first.find('='))));
        return fail("unexpected argument \"" + shown(first) + "\"");
    }
    if (settings_) {
        std::vector<Settings::Override> overrides;
        // The "--set" pairs go in before the named options, and the last override of a key wins.
        // So "--network offline --set network=online" still gives offline, whatever the order
        // typed.
        for (const std::string& kv : sets_) {
            std::size_t eq = kv.find('=');
            overrides.push_back({kv.substr(0, eq), kv.substr(eq + 1)});
        }
        // Options that were not given are left out; adding their empty values would override the
        // settings files.
        for (const SettingValue& v : settingValues_)
            if (v.option->count() > 0) overrides.push_back({v.key, v.value});
        std::string error;
        if (!settings_->load(overrides, &error)) return fail(error);
    }
    return std::nullopt;
}

} // namespace qs
