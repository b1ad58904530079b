#pragma once
// The game's HTTP client, on libcurl's multi interface. The transfers run on a thread of the client's own, as
// fast as the network delivers, whatever the frame rate; the client is a runtime system whose input step
// takes the finished transfers once a frame, so requests finish and callbacks run on the main thread between
// frames. A request's progress grows in between.
//
//     qs::net::HttpClient http(runtime);          // next to the runtime, in main() or a test
//     auto request = qs::net::get(url);           // anywhere on the main thread
//     co_await request;                           // in a behaviour's routine
//
// Only http:// and https:// addresses are fetched (also after a redirect).

#include "net/Request.h"

#include "core/Runtime.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace qs {
class Settings;
}

namespace qs::net {

struct HttpClientOptions {
    /// Largest body kept per request; a larger answer fails as a network error.
    std::size_t maxBodyBytes = 64u << 20;
    std::string userAgent = "quiverstone/1";
    long maxRedirects = 5;

    /// The options of the `http-max-body-bytes` setting.
    static HttpClientOptions fromSettings(const Settings& settings);
};

class HttpClient {
public:
    /// A client polled by `runtime` once a frame; it becomes the current client.
    explicit HttpClient(Runtime& runtime, HttpClientOptions options = {});
    /// A client that the caller polls (tools, benchmarks); it becomes the current client.
    explicit HttpClient(HttpClientOptions options = {});
    /// Requests still in flight are done with a network error; no callback runs. The client and its runtime
    /// may go in either order.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// The client of this process (the last one made that still lives), or null.
    static HttpClient* current();

    /// Starts a GET of `url`.
    std::shared_ptr<Request> get(std::string url, RequestOptions options = {});
    /// Starts a POST of `form`, URL-encoded (application/x-www-form-urlencoded), to `url`.
    std::shared_ptr<Request> postForm(std::string url, const Form& form, RequestOptions options = {});

    /// Finishes the requests whose transfers are done; then runs their callbacks.
    void poll();
    /// Blocks until a transfer is done (for `poll` to finish) or `maxMilliseconds` passed (tools and tests
    /// that wait).
    void waitForActivity(int maxMilliseconds);
    /// Requests started and not yet done.
    std::size_t inFlight() const { return transfers_.size(); }
    const HttpClientOptions& options() const { return options_; }
    void setMaxBodyBytes(std::size_t bytes) { options_.maxBodyBytes = bytes; }

private:
    friend class Request;
    struct Transfer {
        std::shared_ptr<TransferState> state;
        std::shared_ptr<Request> keepAlive; // set while a callback waits for the request
    };

    std::shared_ptr<Request> start(Method method, std::string url, const Form* form,
                                   const RequestOptions& options);
    friend std::shared_ptr<Request> tapped(Method method, std::string url, const Form* form,
                                           const RequestOptions& options);
    /// Removes the transfer of `request` (abandoned, aborted or finished); returns what kept it alive.
    std::shared_ptr<Request> detach(Request& request);
    void keepAlive(Request& request);
    void complete(Request& request, TransferState& state);
    /// The transfer thread: adds and removes what the main thread hands it, moves every transfer on, and
    /// hands back the finished ones.
    void run();
    /// Hands a transfer to the transfer thread (`adding`) or takes it back.
    void handOver(std::shared_ptr<TransferState> state, bool adding);

    System* pump_ = nullptr; // the system of the runtime that polls this client
    HttpClientOptions options_;
    void* multi_ = nullptr;                            // used by the transfer thread only, once it runs
    std::unordered_map<Request*, Transfer> transfers_; // main thread
    // Between the main thread and the transfer thread, under `mutex_`.
    std::mutex mutex_;
    std::condition_variable finishedSignal_;
    std::vector<std::shared_ptr<TransferState>> toAdd_, toRemove_, finished_;
    bool stop_ = false;
    std::thread worker_;
};

/// What a recording sees of the game's requests through `get` and `postForm`, and what a playback answers
/// them with (docs/replays.md). Empty when nothing records or plays back.
struct RequestTap {
    /// A request was started.
    std::function<void(const Request&)> started;
    /// A request got its answer or failed, before its callback runs; `atOnce` for a request that failed as
    /// it started (right after `started`, before `get` returns).
    std::function<void(const Request&, bool atOnce)> answered;
    /// While set, nothing is sent: each request is handed here to be answered later with `Request::answer`
    /// (or at once, before `get` returns).
    std::function<void(const std::shared_ptr<Request>&)> answerFrom;
};
RequestTap& requestTap();

/// A GET through the current client. Without one the request is done at once with a network error (logged).
std::shared_ptr<Request> get(std::string url, RequestOptions options = {});
/// A URL-encoded form POST through the current client.
std::shared_ptr<Request> postForm(std::string url, const Form& form, RequestOptions options = {});
/// The URL-encoded form body of `form` ("a=1&b=x%20y").
std::string encodeForm(const Form& form);
/// Where a request for `address` goes when it may be given relative to a server: an address with a scheme
/// ("https://cdn.example/a.bundle") stays as it is; any other is a path on the server of `base`, its scheme,
/// host and port ("dlc/a.bundle" or "/dlc/a.bundle" against "http://127.0.0.1:9000/dlc/list.txt" is
/// "http://127.0.0.1:9000/dlc/a.bundle"). Empty when it is relative and `base` is not an http:// or
/// https:// address with a host.
std::string resolveAddress(std::string_view base, std::string_view address);

/// The one call for main(), after the settings are loaded: applies the `network` setting and starts the
/// client for `runtime` with the settings' limits.
std::unique_ptr<HttpClient> startNetworking(Runtime& runtime, const Settings& settings);

} // namespace qs::net
