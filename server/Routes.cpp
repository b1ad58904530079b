#include "Routes.h"

#include "FormBody.h"

#include <fstream>
#include <iterator>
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
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
        escaped += c;
    }
    return "{\"status\":" + std::to_string(status) + ",\"message\":\"" + escaped + "\"}";
}

Routes::Routes(RoutesConfig config, const ContentFolder& content, InstallStore& installs,
               std::function<void(const std::string&)> log, Metrics* metrics)
    : config_(std::move(config)), content_(content), installs_(installs), log_(std::move(log)), metrics_(metrics) {
    if (config_.settingsFile.empty()) config_.settingsFile = content_.root() / kSettingsFileName;
}

std::optional<LiveOpsSettings> Routes::settings(std::string& outError) const {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(config_.settingsFile, ec);
    if (ec) {
        outError = "cannot read " + config_.settingsFile.string();
        return std::nullopt;
    }
    if (size > kMaxSettingsBytes) {
        outError = config_.settingsFile.string() + " is larger than 1 MiB";
        return std::nullopt;
    }
    std::ifstream in(config_.settingsFile, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LiveOpsSettings s;
    std::string why;
    if (!in.good() && !in.eof()) {
        outError = "cannot read " + config_.settingsFile.string();
        return std::nullopt;
    }
    if (!parseLiveOpsSettings(text, s, why)) {
        outError = config_.settingsFile.string() + " at " + why;
        return std::nullopt;
    }
    return s;
}

RouteResponse Routes::handle(const RouteRequest& request) const {
    std::string error;
    std::optional<LiveOpsSettings> loaded = settings(error);
    static const std::vector<Fault> kNone;
    const Fault* fault = faultFor(config_.faults, loaded ? loaded->faults : kNone, request.path);

    RouteResponse r;
    if (fault && (fault->status || fault->garbage)) {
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
    } else {
        r = file(request.path);
    }
    if (fault) r.delaySeconds = fault->delaySeconds;
    return r;
}

bool Routes::needsStore(const RouteRequest& request) {
    return (request.method == "POST" && request.path == "/game/adddetails") ||
           request.path == "/healthz" || request.path == "/metrics";
}

RouteResponse Routes::upload(const RouteRequest& request) const {
    if (request.contentType.rfind("application/x-www-form-urlencoded", 0) != 0)
        return message(415, "expected a URL-encoded form");
    if (request.body.size() > config_.maxUploadBytes) return message(413, "request body too large");
    FormFields fields;
    if (!decodeForm(request.body, fields)) return message(400, "malformed form body");
    InstallRecord record;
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

RouteResponse Routes::file(const std::string& path) const {
    auto found = content_.resolve(path);
    std::error_code ec;
    // The settings file sits in the content folder but is the server's own, not content.
    if (found && fs::equivalent(*found, config_.settingsFile, ec)) found.reset();
    if (!found) {
        RouteResponse r;
        r.status = 404;
        r.contentType = "text/plain; charset=utf-8";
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
