#include "net/HttpClient.h"

#include "core/Log.h"
#include "net/Reachability.h"
#include "platform/Settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <string_view>

namespace qs::net {

static_assert(Request::kErrorBufferSize >= CURL_ERROR_SIZE, "curl writes up to CURL_ERROR_SIZE bytes");

namespace {

std::vector<HttpClient*>& liveClients() {
    static std::vector<HttpClient*> clients;
    return clients;
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The system that polls the clients of one runtime. The runtime keeps a plain pointer to it and says nothing
// when it goes, so a pump is never freed or unregistered: once its clients are gone it polls nothing. That
// lets a client and its runtime end in either order.
class Pump : public System {
public:
    std::vector<HttpClient*> clients;
    void input(float) override {
        for (HttpClient* c : std::vector<HttpClient*>(clients))
            if (std::find(clients.begin(), clients.end(), c) != clients.end()) c->poll();
    }
};

Pump& pumpFor(Runtime& runtime) {
    // Never destroyed (not even at exit), so that a runtime outliving static destruction still points at a
    // live pump.
    static auto* pumps = new std::unordered_map<Runtime*, std::unique_ptr<Pump>>;
    std::unique_ptr<Pump>& pump = (*pumps)[&runtime];
    if (!pump) pump = std::make_unique<Pump>();
    // A runtime made later at the same address does not know the pump yet; adding twice is harmless.
    runtime.addSystem(pump.get());
    return *pump;
}

CURLM* multi(void* p) {
    return static_cast<CURLM*>(p);
}
CURL* easy(void* p) {
    return static_cast<CURL*>(p);
}

} // namespace

// [SECTION] the request
// ----------------------------------------------------------------------------

// The request's members are written by these callbacks while curl_multi_perform runs inside poll().
struct RequestCallbacks {
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* r = static_cast<Request*>(user);
        size_t bytes = size * count;
        if (bytes > r->maxBody_ || r->body_.size() > r->maxBody_ - bytes) {
            r->overflow_ = true;
            return 0; // anything but `bytes` makes curl stop with a write error
        }
        r->body_.append(data, bytes);
        return bytes;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* r = static_cast<Request*>(user);
        size_t bytes = size * count;
        std::string_view line(data, bytes);
        if (line.substr(0, 5) == "HTTP/") {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.remove_suffix(1);
            r->statusLine_ = line.substr(0, 200); // the last one wins: redirects come first
        }
        return bytes;
    }

    static int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t,
                          curl_off_t) {
        auto* r = static_cast<Request*>(user);
        if (downloadTotal > 0)
            r->progress_ =
                std::clamp(static_cast<float>(static_cast<double>(downloaded) / downloadTotal), 0.0f, 1.0f);
        return 0;
    }
};

Request::Request(Method method, std::string url) : method_(method), url_(std::move(url)) {}

Request::~Request() {
    if (client_) client_->detach(*this); // abandoned in flight: cancel it
}

void Request::onDone(Ref<Component> owner, std::function<void(Request&)> callback) {
    if (!callback) return;
    owner_ = owner;
    hasOwner_ = !owner.handle().isNull();
    if (done_) {
        if (!hasOwner_ || owner_) callback(*this);
        return;
    }
    callback_ = std::move(callback);
    if (client_) client_->keepAlive(*this);
}

void Request::abort() {
    if (!done_) finishWithNetworkError("request aborted");
}

void Request::finishWithNetworkError(std::string message) {
    std::shared_ptr<Request> keep;
    if (client_) keep = client_->detach(*this);
    callback_ = nullptr;
    done_ = true;
    networkError_ = true;
    error_ = std::move(message);
    // `keep` may hold the last reference: nothing touches the request after this point.
}

// [SECTION] the client
// ----------------------------------------------------------------------------

HttpClientOptions HttpClientOptions::fromSettings(const Settings& settings) {
    HttpClientOptions o;
    std::int64_t cap = settings.getInt("http-max-body-bytes");
    if (cap > 0) o.maxBodyBytes = static_cast<std::size_t>(cap);
    return o;
}

HttpClient::HttpClient(Runtime& runtime, HttpClientOptions options) : HttpClient(std::move(options)) {
    Pump& pump = pumpFor(runtime);
    pump.clients.push_back(this);
    pump_ = &pump;
}

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {
    initCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) log::error("http: cannot start the HTTP client (curl_multi_init failed)");
    liveClients().push_back(this);
}

HttpClient::~HttpClient() {
    std::vector<Request*> open;
    for (auto& [request, transfer] : transfers_)
        open.push_back(request);
    for (Request* r : open)
        r->finishWithNetworkError("the HTTP client was shut down");
    if (multi_) curl_multi_cleanup(multi(multi_));
    // The runtime may be gone already: only the pump, which is never freed, is touched.
    if (pump_) std::erase(static_cast<Pump*>(pump_)->clients, this);
    std::erase(liveClients(), this);
}

HttpClient* HttpClient::current() {
    return liveClients().empty() ? nullptr : liveClients().back();
}

std::shared_ptr<Request> HttpClient::get(std::string url, RequestOptions options) {
    return start(Method::Get, std::move(url), nullptr, options);
}

std::shared_ptr<Request> HttpClient::postForm(std::string url, const Form& form, RequestOptions options) {
    return start(Method::Post, std::move(url), &form, options);
}

std::shared_ptr<Request> HttpClient::start(Method method, std::string url, const Form* form,
                                           const RequestOptions& options) {
    auto r = std::make_shared<Request>(method, std::move(url));
    r->owner_ = options.owner;
    r->hasOwner_ = !options.owner.handle().isNull();
    if (auto fixed = reachabilityOverride(); fixed && *fixed == Reachability::NotReachable) {
        r->finishWithNetworkError("Cannot connect to destination host: the network is switched off");
        return r;
    }
    CURL* e = multi_ ? curl_easy_init() : nullptr;
    if (!e) {
        r->finishWithNetworkError("the HTTP client cannot start a request");
        log::error("http: cannot start a request for " + r->url_);
        return r;
    }
    r->maxBody_ = options.maxBodyBytes > 0 ? std::min(options.maxBodyBytes, options_.maxBodyBytes)
                                           : options_.maxBodyBytes;
    curl_easy_setopt(e, CURLOPT_URL, r->url_.c_str());
    // Addresses come from servers and content lists: never let one reach a file, a mail server or a shell.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, options_.maxRedirects);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str());
    // Every coding curl knows; the size cap counts the decoded bytes, so a small compressed answer cannot
    // unpack into a huge one.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r->errorBuffer_);
    curl_easy_setopt(e, CURLOPT_PRIVATE, r.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &RequestCallbacks::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &RequestCallbacks::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, r.get());
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &RequestCallbacks::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, r.get());
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r->maxBody_));
    if (options.timeoutSeconds > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                         std::max(1L, static_cast<long>(options.timeoutSeconds * 1000.0)));
    curl_slist* headers = nullptr;
    if (method == Method::Post) {
        std::string body = encodeForm(form ? *form : Form{});
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        headers = curl_slist_append(headers, "Expect:"); // no 100-continue round trip for a small form
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    }
    if (curl_multi_add_handle(multi(multi_), e) != CURLM_OK) {
        curl_slist_free_all(headers);
        curl_easy_cleanup(e);
        r->finishWithNetworkError("the HTTP client cannot start a request");
        return r;
    }
    r->client_ = this;
    r->easy_ = e;
    transfers_[r.get()] = Transfer{e, headers, nullptr};
    return r;
}

std::shared_ptr<Request> HttpClient::detach(Request& request) {
    auto it = transfers_.find(&request);
    if (it == transfers_.end()) return nullptr;
    Transfer t = std::move(it->second);
    transfers_.erase(it);
    curl_multi_remove_handle(multi(multi_), easy(t.easy));
    curl_easy_cleanup(easy(t.easy));
    curl_slist_free_all(static_cast<curl_slist*>(t.headers));
    request.client_ = nullptr;
    request.easy_ = nullptr;
    return std::move(t.keepAlive);
}

void HttpClient::keepAlive(Request& request) {
    auto it = transfers_.find(&request);
    if (it != transfers_.end()) it->second.keepAlive = request.shared_from_this();
}

void HttpClient::complete(Request& r, int curlCode) {
    long status = 0;
    curl_easy_getinfo(easy(r.easy_), CURLINFO_RESPONSE_CODE, &status);
    r.status_ = status;
    auto code = static_cast<CURLcode>(curlCode);
    if (code != CURLE_OK) {
        r.networkError_ = true;
        if (r.overflow_ || code == CURLE_FILESIZE_EXCEEDED) {
            r.error_ = "the answer is larger than the limit of " + std::to_string(r.maxBody_) + " bytes";
            r.body_.clear();
        } else {
            r.error_ =
                r.errorBuffer_[0] ? std::string(r.errorBuffer_) : std::string(curl_easy_strerror(code));
        }
    } else {
        r.progress_ = 1;
        if (status >= 400) {
            r.httpError_ = true;
            r.error_ = r.statusLine_.empty() ? "HTTP " + std::to_string(status) : r.statusLine_;
        }
    }
    r.done_ = true;
}

void HttpClient::poll() {
    if (transfers_.empty() || !multi_) return;
    int running = 0;
    curl_multi_perform(multi(multi_), &running);

    // Requests whose owner was removed are given up without a word to anyone.
    std::vector<Request*> orphaned;
    for (auto& [request, transfer] : transfers_)
        if (request->hasOwner_ && !request->owner_) orphaned.push_back(request);
    for (Request* r : orphaned)
        r->finishWithNetworkError("request aborted: its owner is gone");

    // Collect every finished transfer before anything else runs: a callback may start or drop requests.
    std::vector<std::pair<std::shared_ptr<Request>, CURLcode>> finished;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi(multi_), &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Request* r = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&r));
        if (r) finished.emplace_back(r->shared_from_this(), msg->data.result);
    }
    std::vector<std::shared_ptr<Request>> keep;
    for (auto& [r, code] : finished) {
        complete(*r, code);
        keep.push_back(detach(*r));
    }
    for (auto& [r, code] : finished) {
        if (!r->callback_) continue;
        auto callback = std::move(r->callback_);
        r->callback_ = nullptr;
        if (!r->hasOwner_ || r->owner_) callback(*r);
    }
}

void HttpClient::waitForActivity(int maxMilliseconds) {
    if (!multi_) return;
    curl_multi_poll(multi(multi_), nullptr, 0, std::max(0, maxMilliseconds), nullptr);
}

// [SECTION] free functions
// ----------------------------------------------------------------------------

namespace {
std::shared_ptr<Request> noClient(Method method, std::string url) {
    auto r = std::make_shared<Request>(method, std::move(url));
    log::error("http: no HTTP client is running; " + r->url() + " is not fetched");
    r->abort();
    return r;
}
} // namespace

std::shared_ptr<Request> get(std::string url, RequestOptions options) {
    if (HttpClient* c = HttpClient::current()) return c->get(std::move(url), options);
    return noClient(Method::Get, std::move(url));
}

std::shared_ptr<Request> postForm(std::string url, const Form& form, RequestOptions options) {
    if (HttpClient* c = HttpClient::current()) return c->postForm(std::move(url), form, options);
    return noClient(Method::Post, std::move(url));
}

std::string encodeForm(const Form& form) {
    initCurlOnce();
    std::string out;
    auto escape = [&](const std::string& text) {
        if (text.empty()) return;
        if (text.size() > static_cast<std::size_t>(INT_MAX)) return;
        // Since curl 7.82 the handle argument is not used.
        char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
        if (escaped) {
            out += escaped;
            curl_free(escaped);
        }
    };
    for (const auto& [name, value] : form) {
        if (!out.empty()) out += '&';
        escape(name);
        out += '=';
        escape(value);
    }
    return out;
}

std::unique_ptr<HttpClient> startNetworking(Runtime& runtime, const Settings& settings) {
    applyNetworkSetting(settings);
    return std::make_unique<HttpClient>(runtime, HttpClientOptions::fromSettings(settings));
}

} // namespace qs::net
