#pragma once
// The platform log: plain lines at three levels, written to standard error and capturable by tests and the
// scenario runner.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);
/// Silences standard-error output (captures still receive every line).
void setQuiet(bool quiet);
} // namespace log

/// Collects every log line written while it lives (nested captures each see every line). Keeps at most
/// `maxLines` of the newest lines so that a long run cannot grow memory without bound.
class LogCapture {
public:
    explicit LogCapture(std::size_t maxLines = 100000);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    /// True if a line equals `text` exactly.
    bool contains(std::string_view text) const;
    /// True if a line starts with `prefix`.
    bool containsPrefix(std::string_view prefix) const;
    std::size_t count(std::string_view text) const;
    void clear() { lines_.clear(); }

private:
    friend void log::write(LogLevel, std::string_view);
    void add(LogLevel level, std::string_view text);
    std::vector<LogLine> lines_;
    std::size_t maxLines_;
};

} // namespace qs
