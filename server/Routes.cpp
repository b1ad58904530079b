/*
 * Turns a request given as plain values into an answer given as plain values. Each request first
 * fetches the current settings, then looks for a fault on its path, and only without a failing
 * fault goes to the first branch that fits its method and path, with content files as the last
 * resort. Parsed settings sit in one cache behind a mutex and are handed out as shared pointers,
 * so a reload cannot free them under a request still using them. Files to serve are named in the
 * answer, not read here.
 */
#include "Routes.h"

#include "FormBody.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace liveops {

namespace {

// A settings file larger than this is not one someone wrote by hand.
constexpr std::uintmax_t kMaxSettingsBytes = 1 << 20;

RouteResponse message(int status, const std::string& text) {
    RouteResponse r;
    r.status = status;
    r.body = jsonMessage(status, text);
    return r;
}

/// The fault that applies to `path`: the first one of the command line, else of the settings file.
const Fault* faultFor(const std::vector<Fault>& first, const std::vector<Fault>& second,
                      const std::string& path) {
    // List order decides: with a fault for /appdata in both lists, the one in `first` is returned.
    // The pointer refers into the list, so both lists must outlive its use.
    for (const auto* list : {&first, &second})
        for (const Fault& f : *list)
            if (f.path == path) return &f;
    return nullptr;
}

} // namespace

std::string jsonMessage(int status, const std::string& message) {
    std::string escaped;
    for (char c : message) {
        if (c == '"' || c == '\\') escaped += '\\';
        // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there, below
        // 0x20, and would be replaced as if it were a control character.
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
        escaped += c;
    }
    return "{\"status\":" + std::to_string(status) + ",\"message\":\"" + escaped + "\"}";
}

Routes::Routes(RoutesConfig config, const ContentFolder& content, InstallStore& installs,
               std::function<void(const std::string&)> log, Metrics* metrics)
    : config_(std::move(config)), content_(content), installs_(installs), log_(std::move(log)),
      metrics_(metrics) {
    // This must come before the canonical path is taken, so that the default location is also
    // recognised and withheld by file().
    if (config_.settingsFile.empty()) config_.settingsFile = content_.root() / kSettingsFileName;
    std::error_code ec;
    // The weak form also accepts a path whose last parts do not exist yet, so the server can start
    // before the settings file is written.
    settingsCanonical_ = fs::weakly_canonical(config_.settingsFile, ec);
    if (!config_.webDir.empty()) web_.emplace(config_.webDir);
}

std::shared_ptr<const LiveOpsSettings> Routes::settings(std::string& outError) const {
    struct stat st {};
    if (::stat(config_.settingsFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        outError = "cannot read " + config_.settingsFile.string();
        return nullptr;
    }
    const long long modifiedNs =
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    // Held through the read and the parse: requests arriving together after an edit wait for one
    // parse and then share its result. The stat values used as the key were taken before reading,
    // so a write that lands in between shows up as a different size or time at the next request.
    std::lock_guard lock(cacheMutex_);
    if (cache_.filled && cache_.device == st.st_dev && cache_.inode == st.st_ino &&
        cache_.size == static_cast<std::uintmax_t>(st.st_size) && cache_.modifiedNs == modifiedNs) {
        outError = cache_.error;
        return cache_.settings;
    }
    SettingsCache fresh;
    fresh.filled = true;
    fresh.device = st.st_dev;
    fresh.inode = st.st_ino;
    fresh.size = static_cast<std::uintmax_t>(st.st_size);
    fresh.modifiedNs = modifiedNs;
    // Exactly 1048576 bytes is still accepted. The check uses the size from stat, so an oversized
    // file is refused without being read.
    if (fresh.size > kMaxSettingsBytes) {
        fresh.error = config_.settingsFile.string() + " is larger than 1 MiB";
    } else {
        std::ifstream in(config_.settingsFile, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto parsed = std::make_shared<LiveOpsSettings>();
        std::string why;
        if (!in.good() && !in.eof()) {
            fresh.error = "cannot read " + config_.settingsFile.string();
        } else if (!parseLiveOpsSettings(text, *parsed, why)) {
            fresh.error = config_.settingsFile.string() + " at " + why;
        } else {
            fresh.settings = std::move(parsed);
        }
    }
    // A broken file (perhaps caught in the middle of being written) is not kept: the next request reads it
    // again.
    if (!fresh.settings) fresh.filled = false;
    // This replaces the last good settings even when the new file is broken: callers then get null
    // and the reason, not the older values. Requests already holding the older settings keep them
    // alive.
    cache_ = fresh;
    outError = cache_.error;
    return cache_.settings;
}

RouteResponse Routes::handle(const RouteRequest& request) const {
    std::string error;
    // Kept in a local for the whole call, because `fault` may point into its list of faults.
    // Loaded for every path, since the file can put a fault on any of them; a failure here matters
    // only to the branches that need settings.
    std::shared_ptr<const LiveOpsSettings> loaded = settings(error);
    // Static and const so that the choice below binds to an existing vector. A temporary would
    // leave `fault` dangling.
    static const std::vector<Fault> kNone;
    const Fault* fault = faultFor(config_.faults, loaded ? loaded->faults : kNone, request.path);

    RouteResponse r;
    // A fault that only delays or trickles skips this branch and gets the normal answer, slowed at
    // the end. A failing one replaces the route entirely, so an upload to that path stores
    // nothing.
    if (fault && (fault->status || fault->garbage)) {
        // Garbage without a status goes out as 200, so the client meets a broken body behind a
        // successful answer.
        r.status = fault->status.value_or(200);
        if (fault->garbage) {
            r.contentType = "application/json";
            r.body = garbageBody();
        } else {
            r.body = jsonMessage(r.status, "failing on purpose");
        }
    } else if (request.method == "POST" && request.path == "/game/adddetails") {
        r = upload(request);
    } else if (request.method != "GET" && request.method != "HEAD") {
        r = message(405, "method not allowed");
    } else if (request.path == "/healthz") {
        // A negative count is how the store reports that it could not be read; an empty database
        // counts 0 and is healthy.
        r = installs_.count() >= 0 ? message(200, "ok") : message(503, "the install database cannot be read");
    } else if (request.path == "/metrics" && metrics_) {
        r.contentType = "text/plain; version=0.0.4; charset=utf-8";
        r.body = metrics_->render(installs_.count());
    } else if (request.path == "/appdata" || request.path == "/game/adshide.json") {
        if (!loaded) {
            if (log_) log_(error);
            r = message(500, "the server's settings cannot be read");
        } else {
            r.body = request.path == "/appdata" ? configurationAnswer(*loaded) : probeAnswer(*loaded);
        }
    } else if (web_ && (request.path == "/play" || request.path.rfind("/play/", 0) == 0)) {
        r = page(request);
    } else {
        r = file(request.path);
    }
    if (fault) {
        r.delaySeconds = fault->delaySeconds;
        r.trickleBytesPerSecond = fault->trickleBytesPerSecond;
    }
    return r;
}

bool Routes::needsStore(const RouteRequest& request) {
    // Keep this in step with the branches of handle(): a route that starts using the install
    // database has to be listed here too, or it runs outside the worker.
    return (request.method == "POST" && request.path == "/game/adddetails") || request.path == "/healthz" ||
           request.path == "/metrics";
}

RouteResponse Routes::upload(const RouteRequest& request) const {
    // A prefix test, so a parameter such as "; charset=utf-8" after the type is accepted.
    if (request.contentType.rfind("application/x-www-form-urlencoded", 0) != 0)
        return message(415, "expected a URL-encoded form");
    if (request.body.size() > config_.maxUploadBytes) return message(413, "request body too large");
    FormFields fields;
    if (!decodeForm(request.body, fields)) return message(400, "malformed form body");
    InstallRecord record;
    // The targets point into `record`, which is stored only after all three fields were found and
    // passed the text check; a request missing one stores nothing.
    for (auto [field, target] :
         {std::pair{"name", &record.name}, std::pair{"package_name", &record.packageName},
          std::pair{"token_no", &record.tokenNo}}) {
        const std::string* value = findField(fields, field);
        if (!value) return message(400, std::string("missing field: ") + field);
        // Either database keeps text as it is given, but neither keeps a NUL or broken UTF-8 as it is.
        if (!isStorableText(*value)) return message(400, std::string("not UTF-8 text: ") + field);
        *target = *value;
    }
    std::string error;
    if (!installs_.add(record, error)) {
        if (log_) log_(error);
        return message(500, "cannot store the details");
    }
    if (metrics_) metrics_->rowStored();
    return message(200, "details saved");
}

namespace {

/// Whether an Accept-Encoding header takes gzip ("gzip", "x-gzip" or "*", unless with q=0).
bool takesGzip(std::string_view header) {
    while (!header.empty()) {
        std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        // Without a further comma the rest becomes empty, which ends the loop after this item.
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        std::size_t semi = item.find(';');
        std::string_view name = item.substr(0, semi), params = semi == item.npos ? "" : item.substr(semi + 1);
        auto trim = [](std::string_view v) {
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
                v.remove_prefix(1);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
                v.remove_suffix(1);
            return v;
        };
        name = trim(name);
        params = trim(params);
        // For "br, gzip;q=0.5" the first item is skipped here; the second passes, and its 5 keeps
        // it from counting as refused below.
        if (name != "gzip" && name != "x-gzip" && name != "*") continue;
        // q=0, q=0.0, q=0.000: refused.
        if (params.size() >= 3 && params.substr(0, 2) == "q=" &&
            params.substr(2).find_first_not_of("0.") == std::string_view::npos)
            continue;
        return true;
    }
    return false;
}

/// A strong validator of a file's content as it is now: its size and modification time.
std::string entityTag(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    char tag[64];
    // A file of 1024 bytes modified at exactly 1 second gives "400-3b9aca00", quotes included, as
    // the ETag syntax requires them.
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ULL +
                      static_cast<unsigned long long>(st.st_mtim.tv_nsec));
    return tag;
}

} // namespace

RouteResponse Routes::page(const RouteRequest& request) const {
    if (request.path == "/play") {
        // Without the trailing slash a browser would resolve the page's relative links against /
        // instead of /play/.
        RouteResponse r = message(301, "the game's page is at /play/");
        r.headers.emplace_back("Location", "/play/");
        return r;
    }
    // Drops the five characters of "/play" and keeps the slash: "/play/a.js" becomes "/a.js".
    // handle() calls this only when web_ is set.
    const std::string inside = request.path.substr(5); // "/..." below the page's folder
    auto found = web_->resolve(inside);
    if (!found) return file(request.path); // the same 404 as any other missing file
    RouteResponse r;
    // Taken from the name asked for, before the .gz file may replace it: the type describes the
    // unpacked content, and Content-Encoding tells of the packing.
    r.contentType = contentTypeFor(*found);
    r.file = *found;
    // The page's files keep their names from one build to the next: the browser asks again each time and
    // gets 304 while they are the same.
    r.headers.emplace_back("Cache-Control", "no-cache");
    // Sent with the plain file as well, so that a shared cache does not hand one client's coding
    // to another that cannot read it.
    r.headers.emplace_back("Vary", "Accept-Encoding");
    if (takesGzip(request.acceptEncoding)) {
        auto packed = web_->resolve(inside + ".gz");
        if (packed) {
            r.file = *packed;
            r.headers.emplace_back("Content-Encoding", "gzip");
        }
    }
    // Computed after the choice between plain and packed, so the tag belongs to the file actually
    // sent.
    std::string tag = entityTag(*r.file);
    if (!tag.empty()) {
        r.headers.emplace_back("ETag", tag);
        if (request.ifNoneMatch == tag) {
            r.status = 304;
            r.file.reset();
            r.body.clear();
        }
    }
    return r;
}

RouteResponse Routes::file(const std::string& path) const {
    auto found = content_.resolve(path);
    // The settings file sits in the content folder but is the server's own, not content.
    if (found && *found == settingsCanonical_) found.reset();
    if (!found) {
        RouteResponse r;
        r.status = 404;
        r.contentType = "text/plain; charset=utf-8";
        // The path comes from the client, so the echo is cut to 300 bytes and its control
        // characters are replaced.
        std::string shown = path.substr(0, 300);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        r.body = "not found: " + shown + "\n";
        return r;
    }
    RouteResponse r;
    r.contentType = contentTypeFor(*found);
    r.file = *found;
    return r;
}

} // namespace liveops
