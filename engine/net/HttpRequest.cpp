// The HTTP client's parts that do not depend on the transport: requests, the client's list and pump, the
// free functions. The transports are net/HttpClient.cpp (libcurl) and net/HttpClientFetch.cpp (the browser).

#include "net/HttpClient.h"
#include "net/HttpTransport.h"

#include "core/Log.h"
#include "net/Reachability.h"
#include "platform/Settings.h"

#include <algorithm>
#include <unordered_map>

namespace qs::net {

namespace detail {

// Built on the first call, so a client created during static initialisation still finds a
// constructed list.
std::vector<HttpClient*>& liveClients() {
    static std::vector<HttpClient*> clients;
    return clients;
}

void Pump::input(float) {
    // The loop walks a copy because a poll runs request callbacks, and those may create or destroy
    // clients. Looking each pointer up in the real list first skips a client that went away
    // earlier in the same pass.
    for (HttpClient* c : std::vector<HttpClient*>(clients))
        if (std::find(clients.begin(), clients.end(), c) != clients.end()) c->poll();
}

Pump& pumpFor(Runtime& runtime) {
    // Never destroyed (not even at exit), so that a runtime outliving static destruction still points at a
    // live pump.
    static auto* pumps = new std::unordered_map<Runtime*, std::unique_ptr<Pump>>;
    // The map holds pointers to pumps, so a pump keeps its address when the map grows; the runtime
    // and the clients both store that address.
    std::unique_ptr<Pump>& pump = (*pumps)[&runtime];
    if (!pump) pump = std::make_unique<Pump>();
    // A runtime made later at the same address does not know the pump yet; adding twice is harmless.
    runtime.addSystem(pump.get());
    return *pump;
}

} // namespace detail

// [SECTION] the request
// ----------------------------------------------------------------------------

Request::Request(Method method, std::string url) : method_(method), url_(std::move(url)) {}

Request::~Request() {
    if (client_) client_->detach(*this); // abandoned in flight: cancel it
}

// An empty callback changes nothing, and a later call replaces a callback still waiting.
// `hasOwner_` records whether an owner was given at all, because afterwards a removed owner and a
// missing one both test false: the first must silence the callback, the second must not.
void Request::onDone(Ref<Component> owner, std::function<void(Request&)> callback) {
    if (!callback) return;
    owner_ = owner;
    hasOwner_ = !owner.handle().isNull();
    if (done_) {
        if (!hasOwner_ || owner_) callback(*this);
        return;
    }
    callback_ = std::move(callback);
    // Without a client nothing here holds the request, so the caller has to keep its own reference
    // until the answer comes.
    if (client_) client_->keepAlive(*this);
}

void Request::abort() {
    if (!done_) finishWithNetworkError("request aborted");
}

// The result fields and `done_` are set before the callback runs, so the callback sees a finished
// request, and a nested answer() or abort() does nothing.
void Request::answer(long status, bool networkError, bool httpError, std::string error, std::string body) {
    if (done_) return;
    status_ = status;
    networkError_ = networkError;
    httpError_ = httpError;
    error_ = std::move(error);
    body_ = std::move(body);
    if (!networkError) progress_ = 1;
    done_ = true;
    if (!callback_) return;
    // Emptying the member first means the callback runs at most once, and whatever it captured is
    // released on return, even a reference to this very request.
    auto callback = std::move(callback_);
    callback_ = nullptr;
    if (!hasOwner_ || owner_) callback(*this);
}

void Request::finishWithNetworkError(std::string message) {
    // Declared outside the `if` so that the reference taken back from the client lasts until the
    // function returns.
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
    // Zero or a negative setting leaves the default limit in place; converted to an unsigned size,
    // -1 would become an enormous one.
    std::int64_t cap = settings.getInt("http-max-body-bytes");
    if (cap > 0) o.maxBodyBytes = static_cast<std::size_t>(cap);
    return o;
}

// The delegated constructor finishes before the pump learns of the client, so a half-built client
// is never polled.
HttpClient::HttpClient(Runtime& runtime, HttpClientOptions options) : HttpClient(std::move(options)) {
    detail::Pump& pump = detail::pumpFor(runtime);
    pump.clients.push_back(this);
    pump_ = &pump;
}

HttpClient* HttpClient::current() {
    return detail::liveClients().empty() ? nullptr : detail::liveClients().back();
}

std::shared_ptr<Request> HttpClient::get(std::string url, RequestOptions options) {
    return start(Method::Get, std::move(url), nullptr, options);
}

std::shared_ptr<Request> HttpClient::postForm(std::string url, const Form& form, RequestOptions options) {
    return start(Method::Post, std::move(url), &form, options);
}

// Transfers are looked up by plain address, and a request without one is left alone. The request
// must already be owned by a shared_ptr, or shared_from_this() throws.
void HttpClient::keepAlive(Request& request) {
    auto it = transfers_.find(&request);
    if (it != transfers_.end()) it->second.keepAlive = request.shared_from_this();
}

// [SECTION] free functions
// ----------------------------------------------------------------------------

namespace {
// Returns a request that is already done with a network error instead of null, so callers can wait
// for it or read it as usual.
std::shared_ptr<Request> noClient(Method method, std::string url) {
    auto r = std::make_shared<Request>(method, std::move(url));
    log::error("http: no HTTP client is running; " + r->url() + " is not fetched");
    r->abort();
    return r;
}
} // namespace

RequestTap& requestTap() {
    static RequestTap tap;
    return tap;
}

// With `answerFrom` set, no client is involved and the other two hooks are not called. Otherwise
// the newest client starts the request, and the hooks see it afterwards.
std::shared_ptr<Request> tapped(Method method, std::string url, const Form* form,
                                const RequestOptions& options) {
    const RequestTap& tap = requestTap();
    std::shared_ptr<Request> r;
    if (tap.answerFrom) {
        r = std::make_shared<Request>(method, std::move(url));
        // The owner is set before the hook runs, so an answer given inside it already respects a
        // removed owner.
        r->owner_ = options.owner;
        r->hasOwner_ = !options.owner.handle().isNull();
        tap.answerFrom(r);
        return r;
    }
    if (HttpClient* c = HttpClient::current())
        r = c->start(method, std::move(url), form, options);
    else
        r = noClient(method, std::move(url));
    if (tap.started) tap.started(*r);
    // Catches requests that were over before they could be returned, such as those made with no
    // client running.
    if (tap.answered && r->isDone()) tap.answered(*r, true);
    return r;
}

std::shared_ptr<Request> get(std::string url, RequestOptions options) {
    return tapped(Method::Get, std::move(url), nullptr, options);
}

std::shared_ptr<Request> postForm(std::string url, const Form& form, RequestOptions options) {
    return tapped(Method::Post, std::move(url), &form, options);
}

// Relative addresses hang off the host, not off the base's directory: with a base path of /a/b,
// "c.png" becomes /c.png. The result is empty when the base has no http or https scheme, or no
// host.
std::string resolveAddress(std::string_view base, std::string_view address) {
    if (address.find("://") != std::string_view::npos) return std::string(address);
    const std::size_t hostAt = base.starts_with("http://") ? 7 : base.starts_with("https://") ? 8 : 0;
    if (hostAt == 0) return {};
    // When nothing follows the host, the search gives npos and the whole base is the origin.
    const std::string_view origin = base.substr(0, base.find_first_of("/?#", hostAt));
    if (origin.size() == hostAt) return {};
    while (address.starts_with('/'))
        address.remove_prefix(1);
    return std::string(origin) + "/" + std::string(address);
}

std::string encodeForm(const Form& form) {
    // Every byte but the unreserved ones (letters, digits, - . _ ~) as %XX, as RFC 3986 escapes.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    auto escape = [&](const std::string& text) {
        // Bytes are read as unsigned because a negative char would index outside kHex. The byte
        // 0xC3 splits into 12 and 3 and becomes %C3.
        for (unsigned char c : text) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    };
    for (const auto& [name, value] : form) {
        // From the first pair on, `out` holds at least '=', so even two pairs of empty strings are
        // separated: "=&=".
        if (!out.empty()) out += '&';
        escape(name);
        out += '=';
        escape(value);
    }
    return out;
}

// The setting is applied before the client exists, so its first request already meets a forced
// offline state.
std::unique_ptr<HttpClient> startNetworking(Runtime& runtime, const Settings& settings) {
    applyNetworkSetting(settings);
    return std::make_unique<HttpClient>(runtime, HttpClientOptions::fromSettings(settings));
}

} // namespace qs::net
