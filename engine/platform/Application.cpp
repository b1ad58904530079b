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
#include <cstdint>
#include <cstring>
#include <vector>

extern char** environ;

namespace qs::application {

namespace {

bool g_headless = false;
bool g_keepAwake = false;
struct Opener {
    pid_t pid;
    std::string url;
};
std::vector<Opener> g_openers;  // started openers not yet reaped
std::uint64_t g_watchChain = 0; // the frame calls that watch them
std::function<void(const std::string&)> g_linkFailed;
std::function<void(const std::string&)> g_clipboardHook;
std::string g_clipboard;

// A link is a short address; a longer one is not something a button of the game opens.
constexpr std::size_t kMaxUrlLength = 8192;

bool hasScheme(std::string_view url, std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

void linkFailed(const std::string& url, const std::string& why) {
    log::warning("open link: " + url + " not opened: " + why);
    if (g_linkFailed) g_linkFailed(url);
}

/// Reaps the openers that ended; one that failed (xdg-open's exit status: no browser, no tool) is reported.
void reapOpeners() {
    std::vector<Opener> failed;
    std::erase_if(g_openers, [&failed](const Opener& opener) {
        int status = 0;
        pid_t r = ::waitpid(opener.pid, &status, WNOHANG);
        if (r == opener.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) failed.push_back(opener);
        return r == opener.pid || (r < 0 && errno == ECHILD);
    });
    for (const Opener& opener : failed)
        linkFailed(opener.url, "the desktop's opener failed");
}

/// Once a frame while openers run: a frame call that posts itself again. Each new opener starts a new
/// chain and the older one stops, so a chain left in a runtime that went away never blocks the next.
void watchOpeners(std::uint64_t chain) {
    Runtime* runtime = Runtime::currentOrNull();
    if (!runtime || chain != g_watchChain) return;
    runtime->post([chain] {
        if (chain != g_watchChain) return;
        reapOpeners();
        if (!g_openers.empty()) watchOpeners(chain);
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
    return hasScheme(url, "http://") || hasScheme(url, "https://");
}

void setLinkFailedHandler(std::function<void(const std::string& url)> handler) {
    g_linkFailed = std::move(handler);
}

void copyToClipboard(std::string text) {
    g_clipboard = std::move(text);
    if (g_clipboardHook)
        g_clipboardHook(g_clipboard);
    else if (g_headless)
        log::info("clipboard: " + g_clipboard);
}

std::string clipboardText() {
    return g_clipboard;
}

void setClipboardHook(std::function<void(const std::string& text)> hook) {
    g_clipboardHook = std::move(hook);
}

bool openUrl(std::string_view url) {
    if (!isOpenableUrl(url)) {
        log::warning("open link: refused \"" + std::string(url.substr(0, 200)) +
                     "\" (only http:// and https:// addresses are opened)");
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
        linkFailed(address, "cannot start xdg-open: " + std::string(std::strerror(err)));
        return false;
    }
    g_openers.push_back({pid, address});
    watchOpeners(++g_watchChain);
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
    // Logs only a change, so a caller may set the same value every frame.
    if (g_keepAwake != keepAwake && g_headless)
        log::info(keepAwake ? "keep screen awake: on" : "keep screen awake: off");
    g_keepAwake = keepAwake;
}

bool keepScreenAwake() {
    return g_keepAwake;
}

} // namespace qs::application
