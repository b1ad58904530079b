/*
 * Chooses the folders the program keeps its data and settings in, and wraps the file system work
 * done on them: whole-file reads under a size limit, atomic replacement, deletion, listing and
 * creation. The two data paths are globals that a setter may fill; a getter that finds one empty
 * puts in the default. Failures come back as return values, often with a log line. Writes and
 * deletions that succeed end in persistChanges, which does something in a web build only.
 */
#include "platform/Folders.h"

#include "core/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace qs::folders {

namespace {
// Empty means not chosen, so setting an empty path brings the default back at the next read.
std::string g_persistent;
std::string
    g_persistentCreated; // the persistent folder already made, so that each call costs no file system call
std::string g_appData;

// A variable that is set but empty counts as unset. With only HOME=/home/me the result is
// /home/me/.local/share/quiverstone; with neither variable it is relative to the working
// directory.
std::string defaultPersistent() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/quiverstone";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/quiverstone";
    return "./quiverstone-data";
}

// One write may take fewer bytes than asked: if the first takes 4096 of 10000, the next starts at
// byte 4096 with 5904 left. A size of zero succeeds without a call.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

const std::string& persistentDataPath() {
    if (g_persistent.empty()) g_persistent = defaultPersistent();
    // Remembering the path rather than a flag makes a newly set path get its folder too. A failed
    // creation is not remembered, so the next call tries again; the path is returned either way.
    if (g_persistentCreated != g_persistent && createFolder(g_persistent)) g_persistentCreated = g_persistent;
    return g_persistent;
}

void setPersistentDataPath(std::string path) {
    g_persistent = std::move(path);
}

const std::string& applicationDataPath() {
    if (g_appData.empty()) g_appData = "data";
    return g_appData;
}

void setApplicationDataPath(std::string path) {
    g_appData = std::move(path);
}

std::string findApplicationData(const std::string& fallback) {
    std::error_code ec;
    std::vector<fs::path> candidates;
    // Two parents up from the program: /opt/game/bin/app looks in /opt/game/share/quiverstone.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) candidates.push_back(exe.parent_path().parent_path() / "share" / "quiverstone");
    candidates.emplace_back("data");
    if (!fallback.empty()) candidates.emplace_back(fallback);
    // The first candidate holding a "scenes" folder wins, so the fallback counts only after the
    // installed and local folders. An empty string means none did.
    for (const fs::path& c : candidates)
        if (fs::is_directory(c / "scenes", ec)) return c.lexically_normal().string();
    return {};
}

std::string userConfigPath() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/quiverstone";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/quiverstone";
    // No working directory fallback here: callers must take an empty result as no user folder.
    return {};
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool directoryExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path, std::size_t maxBytes) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        log::warning("cannot read " + path + ": no such file");
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        log::warning("cannot read " + path + ": not a regular file");
        return std::nullopt;
    }
    // A file of exactly maxBytes is still accepted; the check comes before the buffer is
    // allocated.
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > maxBytes) {
        log::warning("cannot read " + path + ": larger than " + std::to_string(maxBytes) + " bytes");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log::warning("cannot read " + path);
        return std::nullopt;
    }
    // A file that grows while it is read is taken at the size it had.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // If the file shrank since its size was taken, this cuts off the zeros the read never filled.
    // Such a short read does not set the bad bit, so it still succeeds.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        log::warning("cannot read " + path);
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> readTextFile(const std::string& path, std::size_t maxBytes) {
    auto bytes = readFile(path, maxBytes);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

namespace {
/// Removes temporary files an earlier write left behind when the process was killed in the middle of it
/// (".<name>.XXXXXX" beside the file), so that they cannot pile up.
void removeStaleTemporaries(const fs::path& folder, const std::string& fileName) {
    const std::string prefix = "." + fileName + ".";
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // For save.json the prefix has 11 characters, so only names of 17 match, such as
        // .save.json.a1B2c3.
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) fs::remove(it->path(), ec);
    }
}
} // namespace

// The bytes go to a temporary file in the target's own folder, because a rename cannot cross file
// systems. Renaming it over the target means readers find the old content or the new, never a
// part.
bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    fs::path target(path);
    fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmpl = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    removeStaleTemporaries(folder, target.filename().string());
    int fd = ::mkstemp(name.data());
    if (fd < 0 && errno == ENOENT && createFolder(folder.string())) {
        // The folder went away while the game ran (removed by hand): make it again rather than lose the save.
        std::copy(tmpl.begin(), tmpl.end(), name.begin());
        fd = ::mkstemp(name.data());
    }
    if (fd >= 0) ::fchmod(fd, 0644); // mkstemp makes 0600; a save is an ordinary user file
    if (fd < 0) {
        log::error("cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    // Flushed before the rename, so that a crash cannot leave the final name on data that never
    // reached the disk.
    bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // Saved now because close may overwrite errno.
    int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(name.data(), path.c_str()) != 0) {
        // If ok still holds, the rename is what failed, so errno is read afresh.
        if (ok) err = errno;
        ::unlink(name.data());
        log::error("cannot write " + path + ": " + std::strerror(err));
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    persistChanges();
    return true;
}

void persistChanges() {
#ifdef __EMSCRIPTEN__
    // The page's script (app/web/pre.js) copies the changed files to IndexedDB in one transaction.
    EM_ASM({
        if (Module.persistFolders) Module.persistFolders();
    });
#endif
}

bool writeFileAtomic(const std::string& path, const std::string& text) {
    return writeFileAtomic(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// False covers both a missing file and a failed removal; only the latter is logged.
bool deleteFile(const std::string& path) {
    std::error_code ec;
    bool removed = fs::remove(path, ec);
    if (ec) log::warning("cannot delete " + path + ": " + ec.message());
    if (removed) persistChanges();
    return removed;
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(path, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        out.push_back(it->path().filename().string());
    // Directory order is unspecified, so sorting makes the result repeatable. A missing folder
    // gives an empty list.
    std::sort(out.begin(), out.end());
    return out;
}

bool createFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // An error does not matter if the folder stands anyway, for instance because another process
    // made it meanwhile.
    if (ec && !directoryExists(path)) {
        log::warning("cannot create folder " + path + ": " + ec.message());
        return false;
    }
    return directoryExists(path);
}

} // namespace qs::folders
