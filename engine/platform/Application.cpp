#include "platform/Application.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "platform/Settings.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace qs::application {

namespace {

bool g_headless = false;
bool g_keepAwake = false;
std::vector<pid_t> g_openers; // started openers not yet reaped

// A link is a short address; a longer one is not something a button of the game opens.
constexpr std::size_t kMaxUrlLength = 8192;

bool hasScheme(std::string_view url, std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

void reapOpeners() {
    std::erase_if(g_openers, [](pid_t pid) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

} // namespace

void setHeadless(bool headless) {
    g_headless = headless;
}

bool headless() {
    return g_headless;
}

bool isOpenableUrl(std::string_view url) {
    if (url.empty() || url.size() > kMaxUrlLength) return false;
    // No white space or control characters: the opener gets the address as it stands.
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
        return false;
    return hasScheme(url, "http://") || hasScheme(url, "https://") || hasScheme(url, "market://");
}

bool openUrl(std::string_view url) {
    if (!isOpenableUrl(url)) {
        log::warning("open link: refused \"" + std::string(url.substr(0, 200)) +
                     "\" (only http://, https:// and market:// addresses are opened)");
        return false;
    }
    std::string address(url);
    if (g_headless) {
        log::info("open link: " + address);
        return true;
    }
#ifdef __EMSCRIPTEN__
    // In a web page: a new tab, which cannot reach back into the game's page.
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, address.c_str());
    log::info("open link: " + address);
    return true;
#else
    reapOpeners();
    std::string program = "xdg-open";
    std::vector<char*> argv = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    int err = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (err != 0) {
        log::error("open link: cannot start xdg-open: " + std::string(std::strerror(err)));
        return false;
    }
    g_openers.push_back(pid);
    log::info("open link: " + address);
    return true;
#endif
}

std::string identifier() {
    return Settings::global().getString("application-id");
}

void quit() {
    if (Runtime* rt = Runtime::currentOrNull()) {
        rt->requestQuit();
    } else {
        log::warning("quit: no application is running");
    }
}

void setKeepScreenAwake(bool keepAwake) {
    if (g_keepAwake != keepAwake && g_headless)
        log::info(keepAwake ? "keep screen awake: on" : "keep screen awake: off");
    g_keepAwake = keepAwake;
}

bool keepScreenAwake() {
    return g_keepAwake;
}

} // namespace qs::application
