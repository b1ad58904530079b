// The HTTP client in the browser: the same client as net/HttpClient.cpp, on the browser's fetch
// (emscripten_fetch). The browser runs the transfers beside the page's main loop and calls back on the main
// thread between frames; the client's poll hands the finished ones to their requests, as on the desktop.
// The same rules hold: only http:// and https:// addresses, the time-out of each request, the size cap
// (checked while the answer comes in and again on the whole body), progress as the body arrives.

#include "net/HttpClient.h"
#include "net/HttpTransport.h"

#include "core/Log.h"
#include "net/Reachability.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace qs::net {

// [SECTION] the transfer
// ----------------------------------------------------------------------------

// One fetch in flight; the browser's callbacks write it, on the main thread.
struct TransferState {
    HttpClient* client = nullptr;
    emscripten_fetch_t* fetch = nullptr;
    std::size_t maxBody = 0;
    double timeoutMs = 0;
    double startedMs = 0;
    std::string requestBody;
    std::string body;
    std::string statusText;
    std::atomic<float> progress{0};
    bool overflow = false;
    bool networkError = false;
    long status = 0;

    ~TransferState() { cancel(); }
    /// Stops the fetch (without a callback to the client) and frees it. A transfer still running is aborted
    /// first: closing alone frees the fetch but leaves the browser's request running, whose later events
    /// would write into the freed fetch and call back with it.
    void cancel() {
        if (!fetch) return;
        emscripten_fetch_t* f = fetch;
        fetch = nullptr;
        f->userData = nullptr;
        if (f->readyState != 4) // not DONE
            EM_ASM(
                {
                    var xhr = Fetch.xhrs[$0 - 1];
                    if (xhr) xhr.abort();
                },
                f->id);
        emscripten_fetch_close(f);
    }

    static TransferState* of(emscripten_fetch_t* f) { return static_cast<TransferState*>(f->userData); }

    static void onProgress(emscripten_fetch_t* f) {
        TransferState* t = of(f);
        if (!t) return;
        const std::uint64_t received = f->dataOffset + f->numBytes;
        if (f->totalBytes > t->maxBody || received > t->maxBody) {
            // Over the cap: given up at once, before the rest of the body comes in.
            t->overflow = true;
            t->finish();
            return;
        }
        if (f->totalBytes > 0) {
            const float p = std::clamp(
                static_cast<float>(static_cast<double>(received) / static_cast<double>(f->totalBytes)), 0.0f,
                1.0f);
            if (p > t->progress.load(std::memory_order_relaxed))
                t->progress.store(p, std::memory_order_relaxed);
        }
    }

    /// An answer came (any status): the body is kept within the cap.
    static void onSuccess(emscripten_fetch_t* f) {
        TransferState* t = of(f);
        if (!t) return;
        t->take(f);
        t->finish();
    }

    /// No answer (refused, reset, timed out), or a status the browser's fetch counts as an error (which still
    /// carries an answer).
    static void onError(emscripten_fetch_t* f) {
        TransferState* t = of(f);
        if (!t) return;
        if (f->status == 0 || f->status == static_cast<unsigned short>(-1)) {
            t->networkError = true;
            const double elapsed = emscripten_get_now() - t->startedMs;
            t->statusText = t->timeoutMs > 0 && elapsed >= t->timeoutMs
                                ? "Operation timed out after " + std::to_string(static_cast<long>(elapsed)) +
                                      " milliseconds"
                                : "Could not connect to " + std::string(f->url ? f->url : "the server");
        } else {
            t->take(f);
        }
        t->finish();
    }

    void take(emscripten_fetch_t* f) {
        status = f->status;
        statusText = "HTTP " + std::to_string(status) + (f->statusText[0] ? " " : "") +
                     std::string(f->statusText, strnlen(f->statusText, sizeof f->statusText));
        if (f->numBytes > maxBody) {
            overflow = true;
            return;
        }
        if (f->data && f->numBytes) body.assign(f->data, static_cast<std::size_t>(f->numBytes));
    }

    /// Done: the fetch is freed.
    void finish();
};

void TransferState::finish() {
    cancel(); // a transfer without a fetch is done: the next poll finishes its request
}

// [SECTION] the client
// ----------------------------------------------------------------------------

float Request::downloadProgress() const {
    return live_ ? live_->progress.load(std::memory_order_relaxed) : progress_;
}

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {
    multi_ = this; // the browser's fetch needs no set-up
    detail::liveClients().push_back(this);
}

HttpClient::~HttpClient() {
    std::vector<Request*> open;
    for (auto& [request, transfer] : transfers_)
        open.push_back(request);
    for (Request* r : open)
        r->finishWithNetworkError("the HTTP client was shut down");
    if (pump_) std::erase(static_cast<detail::Pump*>(pump_)->clients, this);
    std::erase(detail::liveClients(), this);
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
    // Addresses come from servers and content lists: only web addresses are fetched. (The browser follows
    // redirects itself, and only to web addresses.)
    if (r->url_.rfind("http://", 0) != 0 && r->url_.rfind("https://", 0) != 0) {
        r->finishWithNetworkError("Protocol not supported or disabled: " + r->url_);
        return r;
    }
    auto state = std::make_shared<TransferState>();
    state->client = this;
    state->maxBody = options.maxBodyBytes > 0 ? std::min(options.maxBodyBytes, options_.maxBodyBytes)
                                              : options_.maxBodyBytes;
    state->timeoutMs = options.timeoutSeconds > 0 ? std::max(1.0, options.timeoutSeconds * 1000.0) : 0;
    state->startedMs = emscripten_get_now();

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, method == Method::Post ? "POST" : "GET");
    // Always from the network, started at once: never an answer kept in the fetch library's own IndexedDB
    // store, which would also start the transfer later, after a look-up, reading the request then.
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
    attr.onsuccess = &TransferState::onSuccess;
    attr.onerror = &TransferState::onError;
    attr.onprogress = &TransferState::onProgress;
    attr.userData = state.get();
    attr.timeoutMSecs = static_cast<unsigned long>(state->timeoutMs);
    static const char* const kFormHeaders[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};
    if (method == Method::Post) {
        state->requestBody = encodeForm(form ? *form : Form{});
        attr.requestHeaders = kFormHeaders;
        attr.requestData = state->requestBody.data();
        attr.requestDataSize = state->requestBody.size();
    }
    r->client_ = this;
    r->live_ = state;
    transfers_[r.get()] = Transfer{state, nullptr};
    // The callbacks come later, from the browser's event loop, never from inside this call.
    state->fetch = emscripten_fetch(&attr, r->url_.c_str());
    if (!state->fetch) {
        state->networkError = true;
        state->statusText = "the HTTP client cannot start a request";
        log::error("http: cannot start a request for " + r->url_);
    }
    return r;
}

std::shared_ptr<Request> HttpClient::detach(Request& request) {
    auto it = transfers_.find(&request);
    if (it == transfers_.end()) return nullptr;
    Transfer t = std::move(it->second);
    transfers_.erase(it);
    if (request.live_) request.progress_ = request.live_->progress.load(std::memory_order_relaxed);
    request.live_ = nullptr;
    request.client_ = nullptr;
    t.state->client = nullptr;
    t.state->cancel();
    return std::move(t.keepAlive);
}

void HttpClient::complete(Request& r, TransferState& t) {
    r.status_ = t.status;
    r.body_ = std::move(t.body);
    if (t.overflow) {
        r.networkError_ = true;
        r.error_ = "the answer is larger than the limit of " + std::to_string(t.maxBody) + " bytes";
        r.body_.clear();
    } else if (t.networkError) {
        r.networkError_ = true;
        r.error_ = t.statusText;
    } else {
        r.progress_ = 1;
        if (t.status >= 400) {
            r.httpError_ = true;
            r.error_ = t.statusText;
        }
    }
    r.done_ = true;
}

void HttpClient::poll() {
    if (transfers_.empty()) return;
    // Requests whose owner was removed are given up without a word to anyone.
    std::vector<Request*> orphaned;
    for (auto& [request, transfer] : transfers_)
        if (request->hasOwner_ && !request->owner_) orphaned.push_back(request);
    for (Request* r : orphaned)
        r->finishWithNetworkError("request aborted: its owner is gone");

    // Collect every finished transfer before anything else runs: a callback may start or drop requests.
    std::vector<std::pair<std::shared_ptr<Request>, std::shared_ptr<TransferState>>> finished;
    for (auto& [request, transfer] : transfers_)
        if (!transfer.state->fetch) finished.emplace_back(request->shared_from_this(), transfer.state);
    std::vector<std::shared_ptr<Request>> keep;
    for (auto& [r, state] : finished) {
        keep.push_back(detach(*r));
        complete(*r, *state);
    }
    if (const RequestTap& tap = requestTap(); tap.answered)
        for (auto& [r, state] : finished)
            tap.answered(*r, false);
    for (auto& [r, state] : finished) {
        if (!r->callback_) continue;
        auto callback = std::move(r->callback_);
        r->callback_ = nullptr;
        if (!r->hasOwner_ || r->owner_) callback(*r);
    }
}

void HttpClient::waitForActivity(int) {
    // The page cannot block: the browser delivers the answers between frames.
}

} // namespace qs::net
