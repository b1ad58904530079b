// Sections: [limits and helpers] [Impl: listeners and connection caps] [Session: one connection]
//           [HttpServer]

#include "HttpServer.h"

#include "ByteRanges.h"
#include "FormBody.h"
#include "WorkQueue.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/intrusive/list.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <unordered_map>

namespace liveops {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

// [limits and helpers]

constexpr std::size_t kChunk = 64 * 1024;
// After the last answer on a connection, what the client still sends (the rest of a refused body, requests
// pipelined past the keep-alive bound) is read and dropped for a moment: closing a socket with unread bytes
// resets the connection, and the client could lose the answer.
constexpr std::size_t kLingerBytes = 1 << 20;
constexpr auto kLingerTime = std::chrono::seconds(2);

std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

/// A request path as it may appear in a log line: printable, and not too long.
std::string printable(std::string_view text) {
    std::string out(text.substr(0, 300));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

RouteResponse message(int status, const std::string& text) {
    RouteResponse r;
    r.status = status;
    r.body = jsonMessage(status, text);
    return r;
}

/// One part of an answer on the wire: text, or bytes of the open file.
struct Piece {
    std::string text;
    bool file = false;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t sent = 0;
};

class Session;

/// Where a connection is: lingering after its last answer, kept alive between two requests (answered, and
/// nothing of the next request read), waiting for its client otherwise (a new connection, a header or body
/// under way), and being answered, which is never cut. When the server is full, a lingering connection is
/// reclaimed first, then the one that has waited longest for its client; when a client address is at its
/// cap, that address's kept-alive connections between requests go before its other waiting ones (a client
/// opening a connection per request is done with its previous one, which may not have closed yet).
enum class Stage { Lingering, Between, Waiting, Answering };
constexpr std::size_t kServerLists = 2;  // lingering; waiting for the client
constexpr std::size_t kAddressLists = 3; // lingering; between requests; waiting otherwise
constexpr std::size_t serverList(Stage s) {
    return s == Stage::Lingering ? 0 : 1;
}
constexpr std::size_t addressList(Stage s) {
    return static_cast<std::size_t>(s);
}

/// One admitted connection as the caps see it. Linked (under the server's lock) into a list by its stage,
/// server-wide and for its address; a list holds its connections in the order they entered their stage, so
/// its front is the one there longest.
struct Slot {
    using Hook = boost::intrusive::list_member_hook<>;
    Hook inServer, inAddress;
    std::string address;
    Stage stage = Stage::Answering; // not linked until the connection runs
    bool counted = false;           // in the server's counts (false once reclaimed)
    virtual ~Slot() = default;
    /// Called under the server's lock once the slot is reclaimed: closes the connection on its own thread.
    virtual void close() = 0;
};

template <Slot::Hook Slot::*H>
using SlotList = boost::intrusive::list<Slot, boost::intrusive::member_hook<Slot, Slot::Hook, H>,
                                        boost::intrusive::constant_time_size<false>>;
using ServerList = SlotList<&Slot::inServer>;
using AddressList = SlotList<&Slot::inAddress>;

struct AddressSlots {
    std::size_t open = 0;
    std::array<AddressList, kAddressLists> stages;
};

} // namespace

// [Impl: listeners and connection caps]

struct HttpServer::Impl {
    Impl(HttpLimits l, Handler h, Filter w, Metrics& m, Log requests, Log errors)
        : limits(l), handle(std::move(h)), onWorker(std::move(w)), metrics(m),
          requestLog(std::move(requests)), errorLog(std::move(errors)), work(l.workQueue) {
        // One io_context per thread, each running the connections it was given: a connection's work stays on
        // one thread, with no locks or hand-overs between threads.
        for (unsigned i = 0; i < std::max(1u, l.threads); ++i) {
            contexts.push_back(std::make_unique<net::io_context>(1));
            guards.push_back(net::make_work_guard(*contexts.back()));
        }
    }

    void accept(tcp::acceptor& acceptor);
    void admit(tcp::socket socket);

    /// Counts a new connection from `slot.address` in, making room by reclaiming another if the server or
    /// the address is at its cap. False (nothing counted) if every connection there is being answered.
    bool take(Slot& slot) {
        std::lock_guard lock(slotMutex);
        auto mine = addresses.find(slot.address);
        if (limits.maxConnectionsPerAddress > 0 && mine != addresses.end() &&
            mine->second.open >= limits.maxConnectionsPerAddress && !reclaimOne(mine->second.stages))
            return false;
        if (open >= limits.maxConnections && !reclaimOne(stages)) return false;
        slot.counted = true;
        ++addresses[slot.address].open;
        ++open;
        metrics.connectionOpened();
        return true;
    }

    /// Moves a counted connection to `stage`, at the back of its lists (one already there keeps its place).
    void enter(Slot& slot, Stage stage) {
        std::lock_guard lock(slotMutex);
        if (!slot.counted || slot.stage == stage) return;
        unlink(slot);
        slot.stage = stage;
        if (stage == Stage::Answering) return;
        stages[serverList(stage)].push_back(slot);
        addresses[slot.address].stages[addressList(stage)].push_back(slot);
    }

    /// The connection has gone.
    void release(Slot& slot) {
        std::lock_guard lock(slotMutex);
        if (!slot.counted) return;
        forget(slot);
    }

    const HttpLimits limits;
    const Handler handle;
    const Filter onWorker;
    Metrics& metrics;
    const Log requestLog;
    const Log errorLog;
    WorkQueue work;
    /// Guards the counts and lists below.
    std::mutex slotMutex;
    std::unordered_map<std::string, AddressSlots> addresses;
    std::array<ServerList, kServerLists> stages;
    std::size_t open = 0;
    std::atomic<bool> stopping{false};
    std::atomic<unsigned> boundaries{0};
    // Declared after what sessions use: destroying an io_context destroys the sessions it still holds.
    std::vector<std::unique_ptr<net::io_context>> contexts;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    // Per port, one listener per thread on the same listening socket: each thread accepts connections of its
    // own and serves them, with no hand-over between threads.
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    std::vector<std::thread> threads;
    bool started = false;

private:
    void unlink(Slot& slot) {
        if (slot.stage == Stage::Answering) return;
        ServerList& all = stages[serverList(slot.stage)];
        all.erase(all.iterator_to(slot));
        AddressList& mine = addresses[slot.address].stages[addressList(slot.stage)];
        mine.erase(mine.iterator_to(slot));
    }

    /// Unlinks and uncounts `slot`.
    void forget(Slot& slot) {
        unlink(slot);
        slot.stage = Stage::Answering;
        slot.counted = false;
        if (auto it = addresses.find(slot.address); it != addresses.end() && --it->second.open == 0)
            addresses.erase(it);
        --open;
        metrics.connectionClosed();
    }

    /// Closes the connection that has been longest in the first of `lists` that has one. False if there is
    /// none.
    template <typename Lists>
    bool reclaimOne(Lists& lists) {
        for (auto& list : lists) {
            if (list.empty()) continue;
            Slot& victim = list.front();
            forget(victim);
            victim.close();
            metrics.connectionReclaimed();
            return true;
        }
        return false;
    }
};

namespace {

// [Session: one connection]

class Session : public Slot, public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HttpServer::Impl& server, std::string address)
        : stream_(std::move(socket)), server_(server), timer_(stream_.get_executor()),
          deadline_(stream_.get_executor()) {
        Slot::address = std::move(address);
    }
    ~Session() override {
        closeFile();
        server_.release(*this);
    }

    void run() {
        // Headers and streamed pieces go out in separate writes; without this, Nagle's algorithm holds a
        // piece back for a delayed acknowledgement (about 40 ms) on a reused connection.
        error_code ignored;
        stream_.socket().set_option(tcp::no_delay(true), ignored);
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->readHeader(); });
    }

    /// Closes a connection over the caps, unread.
    void refuse() {
        error_code ignored;
        stream_.socket().close(ignored);
    }

    void close() override {
        // Under the server's lock, perhaps on another thread, perhaps while this one is being destroyed (then
        // there is nothing to close).
        net::post(stream_.get_executor(), [weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self) return;
            // An answer under way (the connection moved on before this ran) goes out whole, and is its last.
            if (self->answering_) {
                self->keepAlive_ = false;
                return;
            }
            self->drop();
        });
    }

private:
    void enter(Stage stage) {
        answering_ = stage == Stage::Answering;
        server_.enter(*this, stage);
    }

    const HttpLimits& limits() const { return server_.limits; }

    void readHeader() {
        enter(served_ > 0 ? Stage::Between : Stage::Waiting);
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(limits().maxHeaderBytes));
        parser_->body_limit(limits().maxBodyBytes);
        readDeadline(limits().headerTimeoutSeconds);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](error_code ec, std::size_t) { self->onHeader(ec); });
    }

    /// Reads wait on a timer of their own, not the stream's (which closes the socket when it runs out): a
    /// request cut off by its time-out can still be answered 408.
    void readDeadline(double s) {
        stream_.expires_never();
        timedOut_ = false;
        armDeadline(++readSerial_, seconds(s));
    }

    void armDeadline(std::uint64_t serial, std::chrono::steady_clock::duration after) {
        deadline_.expires_after(after);
        deadline_.async_wait([self = shared_from_this(), serial](error_code ec) {
            if (ec || serial != self->readSerial_) return; // the read ended first
            self->timedOut_ = true;
            error_code ignored;
            self->stream_.socket().cancel(ignored);
            // A read made of several reads may have been between two of them, with nothing to cancel: again
            // until it ends.
            self->armDeadline(serial, std::chrono::milliseconds(50));
        });
    }

    void readEnded() {
        ++readSerial_;
        deadline_.cancel();
    }

    void onHeader(error_code ec) {
        readEnded();
        if (ec) return failRead(ec);
        begin();
        auto& request = parser_->get();
        if (beast::iequals(request[http::field::expect], "100-continue")) {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            stream_.expires_after(seconds(limits().writeTimeoutSeconds));
            net::async_write(stream_, net::buffer(kContinue),
                             [self = shared_from_this()](error_code e, std::size_t) {
                                 if (e) return self->drop();
                                 self->readBody();
                             });
            return;
        }
        readBody();
    }

    void readBody() {
        if (parser_->is_done()) return onBody({});
        readDeadline(limits().bodyTimeoutSeconds);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](error_code ec, std::size_t) { self->onBody(ec); });
    }

    /// A request has begun: its time counts from here.
    void begin() {
        if (inRequest_) return;
        inRequest_ = true;
        server_.metrics.requestBegun();
        started_ = std::chrono::steady_clock::now();
        const auto& request = parser_->get();
        method_ = std::string(request.method_string());
        std::string_view target(request.target().data(), request.target().size());
        rawPath_ = target.substr(0, target.find('?'));
    }

    void failRead(error_code ec) {
        if (ec == http::error::body_limit) {
            begin();
            return answerAndClose(413, "request body too large");
        }
        if (ec == http::error::header_limit) {
            begin();
            return answerAndClose(431, "request header too large");
        }
        // A request under way when its time ran out is told so; a connection that sent nothing of a next
        // request is one its client is done with (an idle kept-alive one), closed without a word.
        if (timedOut_) {
            if (!parser_->got_some()) return drop();
            begin();
            return answerAndClose(408, "request timeout");
        }
        // The client went away: nothing to answer.
        if (ec == http::error::end_of_stream || ec == net::error::operation_aborted ||
            ec == net::error::connection_reset || ec == http::error::partial_message ||
            !parser_->got_some()) {
            return drop();
        }
        begin();
        answerAndClose(400, "bad request");
    }

    void answerAndClose(int status, const std::string& text) {
        enter(Stage::Answering);
        keepAlive_ = false;
        send(message(status, text));
    }

    void onBody(error_code ec) {
        readEnded();
        if (ec) return failRead(ec);
        enter(Stage::Answering);
        auto request = parser_->release();
        keepAlive_ = request.keep_alive() && ++served_ < limits().keepAliveRequests && !server_.stopping;
        http10_ = request.version() < 11;
        head_ = request.method() == http::verb::head;
        range_ = std::string(request[http::field::range]);
        RouteRequest in;
        in.method = method_;
        if (!decodeUrlPath(rawPath_, in.path)) return respond(message(400, "bad request"));
        path_ = in.path;
        in.contentType = std::string(request[http::field::content_type]);
        in.acceptEncoding = std::string(request[http::field::accept_encoding]);
        in.ifNoneMatch = std::string(request[http::field::if_none_match]);
        in.body = std::move(request.body());
        if (server_.onWorker && server_.onWorker(in)) {
            // The worker's time is not the client's: no read or write waits meanwhile.
            stream_.expires_never();
            bool queued = server_.work.push([self = shared_from_this(), in = std::move(in)] {
                RouteResponse out = self->server_.handle(in);
                net::post(self->stream_.get_executor(),
                          [self, out = std::move(out)]() mutable { self->respond(std::move(out)); });
            });
            if (!queued) respond(message(503, "the server is busy"));
            return;
        }
        respond(server_.handle(in));
    }

    void respond(RouteResponse out) {
        if (out.delaySeconds <= 0) return send(std::move(out));
        stream_.expires_never(); // the delay is bounded by the fault's own limit
        timer_.expires_after(seconds(out.delaySeconds));
        timer_.async_wait([self = shared_from_this(), out = std::move(out)](error_code ec) mutable {
            if (ec) return self->drop();
            self->send(std::move(out));
        });
    }

    void send(RouteResponse out) {
        status_ = out.status;
        trickle_ = out.trickleBytesPerSecond;
        pieces_.clear();
        piece_ = 0;
        std::string extra;
        for (const auto& [name, value] : out.headers)
            extra += name + ": " + value + "\r\n";
        std::string type = out.contentType;
        if (out.file && !openFile(*out.file)) {
            if (server_.errorLog) server_.errorLog("cannot read " + out.file->string());
            out = message(500, "cannot read the file");
            status_ = 500;
            type = out.contentType;
            extra.clear(); // the file's coding and validator do not describe this answer
        }
        if (out.file && fd_ >= 0) {
            extra += "Accept-Ranges: bytes\r\n";
            RangeAnswer ranges =
                status_ == 200 ? readRanges(range_, fileSize_, limits().maxRanges) : RangeAnswer{};
            const std::string total = "/" + std::to_string(fileSize_);
            auto rangeText = [&](const ByteRange& r) {
                return "bytes " + std::to_string(r.first) + "-" + std::to_string(r.first + r.length - 1) +
                       total;
            };
            switch (ranges.kind) {
            case RangeAnswer::Kind::Whole:
                pieces_.push_back({{}, true, 0, fileSize_});
                break;
            case RangeAnswer::Kind::Unsatisfiable:
                closeFile();
                status_ = 416;
                type = "application/json";
                extra += "Content-Range: bytes */" + std::to_string(fileSize_) + "\r\n";
                pieces_.push_back({jsonMessage(416, "range not satisfiable")});
                break;
            case RangeAnswer::Kind::Partial:
                status_ = 206;
                if (ranges.ranges.size() == 1) {
                    extra += "Content-Range: " + rangeText(ranges.ranges[0]) + "\r\n";
                    pieces_.push_back({{}, true, ranges.ranges[0].first, ranges.ranges[0].length});
                    break;
                }
                std::string boundary = "quiverstone-" + std::to_string(++server_.boundaries);
                for (const ByteRange& r : ranges.ranges) {
                    pieces_.push_back({"--" + boundary + "\r\nContent-Type: " + type +
                                       "\r\nContent-Range: " + rangeText(r) + "\r\n\r\n"});
                    pieces_.push_back({{}, true, r.first, r.length});
                    pieces_.push_back({"\r\n"});
                }
                pieces_.push_back({"--" + boundary + "--\r\n"});
                type = "multipart/byteranges; boundary=" + boundary;
                break;
            }
        } else {
            pieces_.push_back({std::move(out.body)});
        }
        std::uint64_t length = 0;
        for (const Piece& p : pieces_)
            length += p.file ? p.length : p.text.size();
        if (head_) {
            pieces_.clear();
            closeFile();
        }
        std::string reason(http::obsolete_reason(static_cast<http::status>(status_)));
        std::string header = "HTTP/1.1 " + std::to_string(status_) + " " + reason +
                             "\r\nServer: quiverstone-server\r\nContent-Type: " + type +
                             "\r\nContent-Length: " + std::to_string(length) + "\r\n" + extra;
        if (!keepAlive_)
            header += "Connection: close\r\n";
        else if (http10_)
            header += "Connection: keep-alive\r\n";
        header += "\r\n";
        // The header and the first piece go out in one write.
        if (!pieces_.empty() && !pieces_.front().file)
            pieces_.front().text.insert(0, header);
        else
            pieces_.insert(pieces_.begin(), Piece{std::move(header)});
        writeNext();
    }

    bool openFile(const std::filesystem::path& path) {
        closeFile();
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            closeFile();
            return false;
        }
        fileSize_ = static_cast<std::uint64_t>(st.st_size);
        return true;
    }

    void closeFile() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    void writeNext() {
        buffers_.clear();
        // A trickle fault sends a tenth of a second's bytes at a time, ten times a second.
        const std::uint64_t budget = trickle_ ? std::max<std::uint64_t>(1, trickle_ / 10) : UINT64_MAX;
        bool text = piece_ < pieces_.size() && !pieces_[piece_].file;
        std::size_t textSent = 0;
        if (text) {
            const Piece& t = pieces_[piece_];
            textSent = static_cast<std::size_t>(std::min<std::uint64_t>(budget, t.text.size() - t.sent));
            buffers_.push_back(net::buffer(t.text.data() + t.sent, textSent));
        }
        std::size_t filePiece = text ? piece_ + 1 : piece_;
        std::size_t got = 0;
        if (budget > textSent && filePiece < pieces_.size() && pieces_[filePiece].file &&
            pieces_[filePiece].length > 0 &&
            (!text || pieces_[piece_].sent + textSent == pieces_[piece_].text.size())) {
            Piece& p = pieces_[filePiece];
            chunk_.resize(kChunk);
            std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>({kChunk, p.length - p.sent, budget - textSent}));
            ssize_t n = ::pread(fd_, chunk_.data(), want, static_cast<off_t>(p.offset + p.sent));
            if (n <= 0) { // the file shrank under us: the answer cannot be finished
                if (server_.errorLog) server_.errorLog("a served file shrank while it was sent");
                return drop();
            }
            got = static_cast<std::size_t>(n);
            buffers_.push_back(net::buffer(chunk_.data(), got));
        }
        if (buffers_.empty()) {
            // Nothing left but empty file pieces.
            while (piece_ < pieces_.size() && pieces_[piece_].file && pieces_[piece_].length == 0)
                ++piece_;
            if (piece_ < pieces_.size()) return writeNext();
            return finished();
        }
        if (endsTheAnswer(text ? textSent : 0, got)) {
            // Its client may have the answer, and be back on a new connection, before this write's end is
            // seen here: to the caps, the connection is where it goes next from now on (if reclaimed, it is
            // closed once the answer is out).
            server_.enter(*this, keepAlive_ ? Stage::Between : Stage::Lingering);
        }
        stream_.expires_after(seconds(limits().writeTimeoutSeconds));
        net::async_write(stream_, buffers_,
                         [self = shared_from_this(), text, textSent, got](error_code ec, std::size_t) {
                             if (ec) return self->drop();
                             if (text) {
                                 Piece& t = self->pieces_[self->piece_];
                                 t.sent += textSent;
                                 if (t.sent == t.text.size()) ++self->piece_;
                             }
                             if (got) {
                                 Piece& p = self->pieces_[self->piece_];
                                 p.sent += got;
                                 if (p.sent == p.length) ++self->piece_;
                             }
                             self->nextWrite();
                         });
    }

    /// Whether a write of `textBytes` of the current text piece and `fileBytes` of the file piece after it
    /// (or of the current one, when it is a file piece) sends the answer's last bytes.
    bool endsTheAnswer(std::size_t textBytes, std::size_t fileBytes) const {
        std::size_t at = piece_;
        if (at < pieces_.size() && !pieces_[at].file) {
            if (pieces_[at].sent + textBytes < pieces_[at].text.size()) return false;
            ++at;
        }
        if (fileBytes > 0) {
            if (pieces_[at].sent + fileBytes < pieces_[at].length) return false;
            ++at;
        }
        while (at < pieces_.size() && pieces_[at].file && pieces_[at].length == 0)
            ++at;
        return at == pieces_.size();
    }

    /// The next write: at once, or a tenth of a second later under a trickle fault.
    void nextWrite() {
        if (!trickle_) return writeNext();
        stream_.expires_never(); // each write has its own time-out; the pauses are the fault's
        timer_.expires_after(std::chrono::milliseconds(100));
        timer_.async_wait([self = shared_from_this()](error_code ec) {
            if (ec) return self->drop();
            self->writeNext();
        });
    }

    void finished() {
        closeFile();
        record();
        if (keepAlive_) return readHeader();
        enter(Stage::Lingering);
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kLingerTime); // in all, however the client trickles
        lingerRead();
    }

    /// Reads and drops what the client still sends, up to a size and until the time set before, then closes.
    void lingerRead() {
        chunk_.resize(kChunk);
        stream_.async_read_some(net::buffer(chunk_),
                                [self = shared_from_this()](error_code ec, std::size_t n) {
                                    self->lingered_ += n;
                                    if (ec || self->lingered_ > kLingerBytes) {
                                        error_code ignored;
                                        self->stream_.socket().close(ignored);
                                        return;
                                    }
                                    self->lingerRead();
                                });
    }

    /// The end of one request: its metrics and its log line.
    void record() {
        if (!inRequest_) return;
        inRequest_ = false;
        server_.metrics.requestEnded();
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        server_.metrics.request(Metrics::routeOf(path_.empty() ? rawPath_ : path_), status_, elapsed);
        if (server_.requestLog)
            server_.requestLog(address + " " + printable(method_) + " " +
                               printable(path_.empty() ? rawPath_ : path_) + " " + std::to_string(status_));
        path_.clear();
    }

    /// Closes the connection without an answer (the client left, or stopped sending).
    void drop() {
        if (inRequest_) {
            inRequest_ = false;
            server_.metrics.requestEnded();
        }
        closeFile();
        error_code ignored;
        stream_.socket().close(ignored);
    }

    beast::tcp_stream stream_;
    HttpServer::Impl& server_;
    net::steady_timer timer_;
    std::uint64_t trickle_ = 0; // bytes per second of the answer being sent (a trickle fault), or 0
    /// The running read's time-out; `readSerial_` tells a stale expiry from the running read's.
    net::steady_timer deadline_;
    std::uint64_t readSerial_ = 0;
    bool timedOut_ = false;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    unsigned served_ = 0;
    bool inRequest_ = false;
    std::chrono::steady_clock::time_point started_;
    std::string method_, rawPath_, path_, range_;
    bool keepAlive_ = false, http10_ = false, head_ = false;
    int status_ = 0;
    std::vector<Piece> pieces_;
    std::size_t piece_ = 0;
    std::vector<net::const_buffer> buffers_;
    std::vector<char> chunk_;
    std::size_t lingered_ = 0;
    bool answering_ = false;
    int fd_ = -1;
    std::uint64_t fileSize_ = 0;
};

} // namespace

void HttpServer::Impl::accept(tcp::acceptor& acceptor) {
    acceptor.async_accept([this, &acceptor](error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || stopping) return;
        if (ec) {
            // Out of file descriptors, most likely: wait a moment rather than spin on the same error.
            if (errorLog) errorLog("cannot accept a connection: " + ec.message());
            auto timer =
                std::make_shared<net::steady_timer>(acceptor.get_executor(), std::chrono::milliseconds(100));
            timer->async_wait([this, &acceptor, timer](error_code) {
                if (!stopping) accept(acceptor);
            });
            return;
        }
        admit(std::move(socket));
        accept(acceptor);
    });
}

void HttpServer::Impl::admit(tcp::socket socket) {
    error_code ec;
    tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec) return; // already gone
    auto session = std::make_shared<Session>(std::move(socket), *this, remote.address().to_string());
    if (!take(*session)) {
        metrics.connectionRefused();
        session->refuse();
        return;
    }
    session->run();
}

// [HttpServer]

HttpServer::HttpServer(HttpLimits limits, Handler handle, Filter onWorker, Metrics& metrics, Log requestLog,
                       Log errorLog)
    : impl_(std::make_unique<Impl>(limits, std::move(handle), std::move(onWorker), metrics,
                                   std::move(requestLog), std::move(errorLog))) {}

HttpServer::~HttpServer() {
    stop();
}

int HttpServer::bind(const std::string& host, int port) {
    error_code ec;
    net::ip::address address = net::ip::make_address(host, ec);
    if (ec) return -1;
    tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    auto first = std::make_unique<tcp::acceptor>(*impl_->contexts[0]);
    first->open(endpoint.protocol(), ec);
    if (!ec) first->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) first->bind(endpoint, ec);
    if (!ec) first->listen(net::socket_base::max_listen_connections, ec);
    if (ec) return -1;
    int bound = first->local_endpoint(ec).port();
    if (ec) return -1;
    // The other threads accept from the same listening socket, each through a copy of its descriptor.
    std::vector<std::unique_ptr<tcp::acceptor>> group;
    for (std::size_t i = 1; i < impl_->contexts.size(); ++i) {
        int copy = ::dup(first->native_handle());
        if (copy < 0) return -1;
        auto acceptor = std::make_unique<tcp::acceptor>(*impl_->contexts[i]);
        acceptor->assign(endpoint.protocol(), copy, ec);
        if (ec) {
            ::close(copy);
            return -1;
        }
        group.push_back(std::move(acceptor));
    }
    impl_->acceptors.push_back(std::move(first));
    for (auto& acceptor : group)
        impl_->acceptors.push_back(std::move(acceptor));
    return bound;
}

void HttpServer::start() {
    Impl& s = *impl_;
    if (s.started) return;
    s.started = true;
    s.work.start();
    for (auto& acceptor : s.acceptors)
        s.accept(*acceptor);
    for (auto& context : s.contexts)
        s.threads.emplace_back([c = context.get()] { c->run(); });
}

void HttpServer::stop() {
    Impl& s = *impl_;
    if (!s.started || s.stopping.exchange(true)) return;
    for (auto& acceptor : s.acceptors)
        net::post(acceptor->get_executor(), [a = acceptor.get()] {
            error_code ignored;
            a->close(ignored);
        });
    s.work.stop(); // what the worker holds is stored before the process goes
    // Answers already under way get a moment to go out.
    for (int i = 0; i < 300 && s.metrics.requestsInProgress() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (auto& guard : s.guards)
        guard.reset();
    for (auto& context : s.contexts)
        context->stop();
    for (auto& t : s.threads)
        if (t.joinable()) t.join();
}

} // namespace liveops
