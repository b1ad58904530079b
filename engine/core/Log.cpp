/*
 * Hands each log line to the captures alive at that moment and then, unless output is quiet, to
 * standard error. The level functions all go through write; a capture joins a shared list when
 * built and leaves it when destroyed.
 */
#include "core/Log.h"

#include <algorithm>
#include <cstdio>

namespace qs {

namespace {
// A function-local static is built on first use, so a capture made during static initialisation
// still finds a ready list.
std::vector<LogCapture*>& captures() {
    static std::vector<LogCapture*> list;
    return list;
}
bool g_quiet = false;
} // namespace

namespace log {
void write(LogLevel level, std::string_view text) {
    for (LogCapture* c : captures())
        c->add(level, text);
    if (g_quiet) return;
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    // The precision argument limits the print because a string_view need not end in a zero byte.
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
}
void info(std::string_view text) {
    write(LogLevel::Info, text);
}
void warning(std::string_view text) {
    write(LogLevel::Warning, text);
}
void error(std::string_view text) {
    write(LogLevel::Error, text);
}
void setQuiet(bool quiet) {
    g_quiet = quiet;
}
} // namespace log

LogCapture::LogCapture(std::size_t maxLines) : maxLines_(maxLines) {
    captures().push_back(this);
}

LogCapture::~LogCapture() {
    auto& list = captures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void LogCapture::add(LogLevel level, std::string_view text) {
    // Dropping the older half at once spares a full shift on each add: at 100000 lines, 50000 go.
    if (lines_.size() >= maxLines_) lines_.erase(lines_.begin(), lines_.begin() + lines_.size() / 2);
    lines_.push_back({level, std::string(text)});
}

bool LogCapture::contains(std::string_view text) const {
    return count(text) > 0;
}

bool LogCapture::containsPrefix(std::string_view prefix) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const LogLine& l) { return std::string_view(l.text).starts_with(prefix); });
}

std::size_t LogCapture::count(std::string_view text) const {
    return static_cast<std::size_t>(
        std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

} // namespace qs
