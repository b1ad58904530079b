#pragma once
// The live-ops server's counters, shown at /metrics in the Prometheus text format: requests by route and
// status, a latency histogram, open connections and install rows. The HTTP layer records; the routes render.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace liveops {

class Metrics {
public:
    /// Upper bounds of the latency histogram's buckets, in seconds.
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1,    5};

    /// The route label of a request path: the path of a fixed route, else "content" (so that clients
    /// cannot grow the label set).
    static std::string_view routeOf(std::string_view path);

    /// One answered request: its route label, status and the seconds from its header to its last byte.
    void request(std::string_view route, int status, double seconds);
    /// A request whose header has come, until its answer's last byte is sent or its client goes.
    void requestBegun() { ++requestsInProgress_; }
    void requestEnded() { --requestsInProgress_; }
    void connectionOpened() { ++openConnections_; }
    void connectionClosed() { --openConnections_; }
    /// A connection closed at once because the server or its client address had too many.
    void connectionRefused() { ++refusedConnections_; }
    /// A connection closed to make room for a new one (one lingering or waiting for its client).
    void connectionReclaimed() { ++reclaimedConnections_; }
    /// A row stored by this process.
    void rowStored() { ++rowsStored_; }

    long long openConnections() const { return openConnections_; }
    long long requestsInProgress() const { return requestsInProgress_; }

    /// The page, with `rowsInDatabase` (-1: unknown) as the database's row count.
    std::string render(long long rowsInDatabase) const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::array<std::uint64_t, kBuckets.size() + 1> histogram_{}; // the last one: above every bound
    double latencySum_ = 0;
    std::uint64_t latencyCount_ = 0;
    std::atomic<long long> openConnections_{0};
    std::atomic<long long> requestsInProgress_{0};
    std::atomic<std::uint64_t> refusedConnections_{0};
    std::atomic<std::uint64_t> reclaimedConnections_{0};
    std::atomic<std::uint64_t> rowsStored_{0};
};

} // namespace liveops
