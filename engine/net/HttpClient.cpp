#include "net/HttpClient.h"
#include "net/HttpTransport.h"

#include "core/Log.h"
#include "net/Reachability.h"
#include "platform/Settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <string_view>
#include <system_error>

namespace qs::net {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* multi(void* p) {
    return static_cast<CURLM*>(p);
}

} // namespace

// [SECTION] the transfer
// ----------------------------------------------------------------------------

// What one transfer's callbacks write, on the transfer thread. The main thread reads `progress` at any time,
// and the rest only once the transfer thread has handed the finished transfer back (under the client's
// lock). A request taken back early leaves its transfer to the transfer thread, which cleans it up; the
// request itself is never touched off the main thread.
struct TransferState {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::size_t maxBody = 0;
    std::string body;
    std::string statusLine;
    bool overflow = false;
    std::atomic<float> progress{0};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Set when it is done.
    CURLcode result = CURLE_OK;
    long status = 0;

    /// Frees the handle; on the transfer thread once it runs (or after it stopped).
    void release() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        easy = nullptr;
        headers = nullptr;
    }
    ~TransferState() { release(); }

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<TransferState*>(user);
        size_t bytes = size * count;
        if (bytes > t->maxBody || t->body.size() > t->maxBody - bytes) {
            t->overflow = true;
            return 0; // anything but `bytes` makes curl stop with a write error
        }
        curl_off_t announced = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        // Room for the whole announced body at once (within the cap), not a copy at every doubling.
        if (t->body.empty() && announced > 0 && static_cast<std::uint64_t>(announced) <= t->maxBody)
            t->body.reserve(static_cast<std::size_t>(announced));
        t->body.append(data, bytes);
        // Progress at every piece: curl's own progress call comes once per round of reads, and on a fast
        // network one round can take the whole body.
        curl_off_t received = 0;
        curl_easy_getinfo(t->easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
        t->advance(announced, received);
        return bytes;
    }

    /// Progress only grows: the piece count and curl's own calls may arrive in either order.
    void advance(curl_off_t total, curl_off_t received) {
        if (total <= 0) return;
        const float p = std::clamp(static_cast<float>(static_cast<double>(received) / total), 0.0f, 1.0f);
        if (p > progress.load(std::memory_order_relaxed)) progress.store(p, std::memory_order_relaxed);
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<TransferState*>(user);
        size_t bytes = size * count;
        std::string_view line(data, bytes);
        if (line.substr(0, 5) == "HTTP/") {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.remove_suffix(1);
            t->statusLine = line.substr(0, 200); // the last one wins: redirects come first
        }
        return bytes;
    }

    static int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t,
                          curl_off_t) {
        static_cast<TransferState*>(user)->advance(downloadTotal, downloaded);
        return 0;
    }
};

// [SECTION] the request
// ----------------------------------------------------------------------------

float Request::downloadProgress() const {
    return live_ ? live_->progress.load(std::memory_order_relaxed) : progress_;
}

// [SECTION] the client
// ----------------------------------------------------------------------------

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {
    initCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) log::error("http: cannot start the HTTP client (curl_multi_init failed)");
    if (multi_) {
        try {
            worker_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            log::error("http: cannot start the HTTP client (no thread for its transfers)");
            curl_multi_cleanup(multi(multi_));
            multi_ = nullptr;
        }
    }
    detail::liveClients().push_back(this);
}

HttpClient::~HttpClient() {
    std::vector<Request*> open;
    for (auto& [request, transfer] : transfers_)
        open.push_back(request);
    for (Request* r : open)
        r->finishWithNetworkError("the HTTP client was shut down");
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        curl_multi_wakeup(multi(multi_));
        worker_.join();
    }
    finished_.clear();
    if (multi_) curl_multi_cleanup(multi(multi_));
    // The runtime may be gone already: only the pump, which is never freed, is touched.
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
    CURL* e = multi_ ? curl_easy_init() : nullptr;
    if (!e) {
        r->finishWithNetworkError("the HTTP client cannot start a request");
        log::error("http: cannot start a request for " + r->url_);
        return r;
    }
    auto state = std::make_shared<TransferState>();
    state->easy = e;
    state->maxBody = options.maxBodyBytes > 0 ? std::min(options.maxBodyBytes, options_.maxBodyBytes)
                                              : options_.maxBodyBytes;
    curl_easy_setopt(e, CURLOPT_URL, r->url_.c_str());
    // Addresses come from servers and content lists: never let one reach a file, a mail server or a shell.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, options_.maxRedirects);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Large reads: the transfer thread keeps up with a fast network in few calls.
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str());
    // Every coding curl knows; the size cap counts the decoded bytes, so a small compressed answer cannot
    // unpack into a huge one.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, state->errorBuffer);
    curl_easy_setopt(e, CURLOPT_PRIVATE, state.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &TransferState::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, state.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &TransferState::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, state.get());
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &TransferState::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, state.get());
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(state->maxBody));
    if (options.timeoutSeconds > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                         std::max(1L, static_cast<long>(options.timeoutSeconds * 1000.0)));
    curl_slist*& headers = state->headers;
    if (method == Method::Post) {
        std::string body = encodeForm(form ? *form : Form{});
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        headers = curl_slist_append(headers, "Expect:"); // no 100-continue round trip for a small form
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    }
    r->client_ = this;
    r->live_ = state;
    transfers_[r.get()] = Transfer{state, nullptr};
    handOver(std::move(state), true);
    return r;
}

void HttpClient::handOver(std::shared_ptr<TransferState> state, bool adding) {
    {
        std::lock_guard lock(mutex_);
        (adding ? toAdd_ : toRemove_).push_back(std::move(state));
    }
    curl_multi_wakeup(multi(multi_));
}

void HttpClient::run() {
    CURLM* m = multi(multi_);
    std::unordered_map<CURL*, std::shared_ptr<TransferState>> running;
    std::unique_lock lock(mutex_);
    while (!stop_) {
        for (auto& state : toAdd_) {
            if (curl_multi_add_handle(m, state->easy) == CURLM_OK) {
                running[state->easy] = state;
            } else {
                state->result = CURLE_FAILED_INIT;
                state->release();
                finished_.push_back(state);
                finishedSignal_.notify_all();
            }
        }
        toAdd_.clear();
        for (auto& state : toRemove_) {
            if (state->easy && running.erase(state->easy)) curl_multi_remove_handle(m, state->easy);
            state->release();
        }
        toRemove_.clear();
        lock.unlock();

        int stillRunning = 0;
        curl_multi_perform(m, &stillRunning);
        std::vector<std::shared_ptr<TransferState>> done;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = running.find(msg->easy_handle);
            if (it == running.end()) continue;
            std::shared_ptr<TransferState> state = std::move(it->second);
            running.erase(it);
            state->result = msg->data.result;
            curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &state->status);
            curl_multi_remove_handle(m, state->easy);
            state->release();
            done.push_back(std::move(state));
        }

        lock.lock();
        if (!done.empty()) {
            finished_.insert(finished_.end(), done.begin(), done.end());
            finishedSignal_.notify_all();
        }
        if (stop_ || !toAdd_.empty() || !toRemove_.empty()) continue;
        lock.unlock();
        // Until a socket is ready, curl's next time-out, or a wake-up from the main thread.
        curl_multi_poll(m, nullptr, 0, 1000, nullptr);
        lock.lock();
    }
    for (auto& [easyHandle, state] : running) {
        curl_multi_remove_handle(m, easyHandle);
        state->release();
    }
    for (auto& state : toAdd_)
        state->release();
    for (auto& state : toRemove_)
        state->release();
    toAdd_.clear();
    toRemove_.clear();
}

std::shared_ptr<Request> HttpClient::detach(Request& request) {
    auto it = transfers_.find(&request);
    if (it == transfers_.end()) return nullptr;
    Transfer t = std::move(it->second);
    transfers_.erase(it);
    if (request.live_) request.progress_ = request.live_->progress.load(std::memory_order_relaxed);
    request.live_ = nullptr;
    request.client_ = nullptr;
    // The transfer thread stops the transfer and frees it (one that finished is freed already).
    handOver(std::move(t.state), false);
    return std::move(t.keepAlive);
}

void HttpClient::complete(Request& r, TransferState& t) {
    r.status_ = t.status;
    const CURLcode code = t.result;
    r.body_ = std::move(t.body);
    if (code != CURLE_OK) {
        r.networkError_ = true;
        if (t.overflow || code == CURLE_FILESIZE_EXCEEDED) {
            r.error_ = "the answer is larger than the limit of " + std::to_string(t.maxBody) + " bytes";
            r.body_.clear();
        } else {
            r.error_ = t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(curl_easy_strerror(code));
        }
    } else {
        r.progress_ = 1;
        if (t.status >= 400) {
            r.httpError_ = true;
            r.error_ = t.statusLine.empty() ? "HTTP " + std::to_string(t.status) : t.statusLine;
        }
    }
    r.done_ = true;
}

void HttpClient::poll() {
    if (!multi_) return;
    std::vector<std::shared_ptr<TransferState>> done;
    {
        std::lock_guard lock(mutex_);
        done.swap(finished_);
    }
    if (transfers_.empty()) return;

    // Requests whose owner was removed are given up without a word to anyone.
    std::vector<Request*> orphaned;
    for (auto& [request, transfer] : transfers_)
        if (request->hasOwner_ && !request->owner_) orphaned.push_back(request);
    for (Request* r : orphaned)
        r->finishWithNetworkError("request aborted: its owner is gone");

    // Collect every finished transfer before anything else runs: a callback may start or drop requests.
    // (Transfers whose request was given up meanwhile have no request any more.)
    std::vector<std::pair<std::shared_ptr<Request>, std::shared_ptr<TransferState>>> finished;
    for (auto& state : done)
        for (auto& [request, transfer] : transfers_)
            if (transfer.state == state) {
                finished.emplace_back(request->shared_from_this(), state);
                break;
            }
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

void HttpClient::waitForActivity(int maxMilliseconds) {
    if (!multi_) return;
    std::unique_lock lock(mutex_);
    finishedSignal_.wait_for(lock, std::chrono::milliseconds(std::max(0, maxMilliseconds)),
                             [this] { return !finished_.empty(); });
}

} // namespace qs::net
