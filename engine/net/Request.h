#pragma once
// One HTTP request of the game's HTTP client (net/HttpClient.h). A routine waits for it with
// `co_await request;` (a std::shared_ptr<Request>); its state is read between frames.
//
// Outcomes: done with neither flag (a 1xx-3xx answer), done with the HTTP-error flag (a status of 400 or
// above; the body is kept), or done with the network-error flag (no answer: unreachable, refused, reset,
// timed out, a body over the size limit, aborted). The error text is the client's own.

#include "core/Component.h"
#include "core/Coroutine.h"
#include "core/Handle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qs::net {

class HttpClient;
struct TransferState;

enum class Method { Get, Post };

/// Named text fields of a URL-encoded form, sent in this order.
using Form = std::vector<std::pair<std::string, std::string>>;

struct RequestOptions {
    /// Seconds until the whole request is given up with a network error; 0 or less for none.
    double timeoutSeconds = -1;
    /// The request is cancelled, without any callback, once this component is removed.
    Ref<Component> owner;
    /// Largest body kept for this request (a larger answer fails as a network error); 0 or more than the
    /// client's own limit: the client's limit.
    std::size_t maxBodyBytes = 0;
};

class Request : public AsyncOperation, public std::enable_shared_from_this<Request> {
public:
    Request(Method method, std::string url);
    /// Dropping the last reference to a request in flight cancels it.
    ~Request() override;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    bool isDone() const override { return done_; }
    /// No answer came (unreachable, refused, reset, timed out, too large, aborted).
    bool isNetworkError() const { return networkError_; }
    /// The answer's status was 400 or above.
    bool isHttpError() const { return httpError_; }
    /// Either error.
    bool failed() const { return networkError_ || httpError_; }
    /// What went wrong, or empty: the client's message for a network error, the status line for an HTTP
    /// error.
    const std::string& error() const { return error_; }
    /// The answer's status code, 0 before an answer.
    long responseCode() const { return status_; }
    /// The part of the body received so far, 0 to 1 (0 while the size is unknown); 1 once an answer is in.
    /// It grows while the transfer runs, between and during frames.
    float downloadProgress() const;
    /// The body as text (also the body of an HTTP error).
    const std::string& text() const { return body_; }
    /// The body as bytes.
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(body_.data()), body_.size()};
    }
    /// Takes the body out of the request (for large downloads).
    std::string takeText() { return std::move(body_); }

    const std::string& url() const { return url_; }
    Method method() const { return method_; }

    /// Calls `callback` once when the request is done, from the client's poll, if `owner` still exists then;
    /// the client keeps the request alive until then. If `owner` is removed first, the request is cancelled
    /// and nothing is called. Called at once if the request is already done.
    void onDone(Ref<Component> owner, std::function<void(Request&)> callback);
    /// Gives the request up: it is done with a network error "request aborted", and calls nothing.
    void abort();
    /// Gives the request the answer a recording kept (net/HttpClient.h `RequestTap`): it is done as it was
    /// then, and its callback runs if its owner still exists. Ignored once the request is done.
    void answer(long status, bool networkError, bool httpError, std::string error, std::string body);

private:
    friend class HttpClient;
    friend std::shared_ptr<Request> tapped(Method method, std::string url, const Form* form,
                                           const RequestOptions& options);
    void finishWithNetworkError(std::string message);

    Method method_;
    std::string url_;
    bool done_ = false;
    bool networkError_ = false;
    bool httpError_ = false;
    long status_ = 0;
    float progress_ = 0;
    std::string error_;
    std::string body_;
    Ref<Component> owner_;
    bool hasOwner_ = false;
    std::function<void(Request&)> callback_;

    // While in flight: the client, and what its transfer thread writes.
    HttpClient* client_ = nullptr;
    std::shared_ptr<TransferState> live_;
};

} // namespace qs::net
