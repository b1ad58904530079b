/*
 * Counts answered requests and renders all counters as text. `request` files each one by route and
 * status and in a single latency bucket; `render` adds the buckets up when the page is asked for.
 * One mutex covers the request map, histogram, sum and count, so these agree with each other on a
 * page. The connection and row counters are atomics read one by one, so they may be slightly
 * apart.
 */
#include "Metrics.h"

#include <cstdio>

namespace liveops {

std::string_view Metrics::routeOf(std::string_view path) {
    // Returns the literal, not the argument, so the label outlives the path. The match is exact:
    // `/metrics/` counts as content.
    for (std::string_view fixed :
         {"/appdata", "/game/adshide.json", "/game/adddetails", "/healthz", "/metrics"})
        if (path == fixed) return fixed;
    return "content";
}

void Metrics::request(std::string_view route, int status, double seconds) {
    std::size_t bucket = 0;
    // A time equal to a bound stays in that bucket, as `le` means at most. 0.003 s passes 0.0005,
    // 0.001 and 0.0025 and lands at index 3 (0.005); 7 s passes every bound and lands in the extra
    // last slot.
    while (bucket < kBuckets.size() && seconds > kBuckets[bucket])
        ++bucket;
    std::lock_guard lock(mutex_);
    ++requests_[{std::string(route), status}];
    ++histogram_[bucket];
    latencySum_ += seconds;
    ++latencyCount_;
}

std::string Metrics::render(long long rowsInDatabase) const {
    std::string out;
    // Formats one line; past 255 characters it would be cut, so labels must stay short.
    auto line = [&out](const char* format, auto... values) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, format, values...);
        out += buffer;
    };
    std::lock_guard lock(mutex_);
    out += "# HELP liveops_requests_total Requests answered, by route and status.\n"
           "# TYPE liveops_requests_total counter\n";
    for (const auto& [key, n] : requests_)
        line("liveops_requests_total{route=\"%s\",status=\"%d\"} %llu\n", key.first.c_str(), key.second,
             static_cast<unsigned long long>(n));
    out += "# HELP liveops_request_duration_seconds Time from a request's header to its answer's last byte.\n"
           "# TYPE liveops_request_duration_seconds histogram\n";
    // Prometheus buckets are cumulative: with 2 requests in the first slot and 3 in the second,
    // the lines read 2 and 5.
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        cumulative += histogram_[i];
        line("liveops_request_duration_seconds_bucket{le=\"%g\"} %llu\n", kBuckets[i],
             static_cast<unsigned long long>(cumulative));
    }
    // The loop leaves out the slot above the last bound; `latencyCount_` includes it, since
    // `request` raises both under one lock.
    line("liveops_request_duration_seconds_bucket{le=\"+Inf\"} %llu\n",
         static_cast<unsigned long long>(latencyCount_));
    line("liveops_request_duration_seconds_sum %.6f\n", latencySum_);
    line("liveops_request_duration_seconds_count %llu\n", static_cast<unsigned long long>(latencyCount_));
    out += "# HELP liveops_open_connections Client connections open now.\n"
           "# TYPE liveops_open_connections gauge\n";
    line("liveops_open_connections %lld\n", openConnections_.load());
    out += "# HELP liveops_requests_in_progress Requests read and not yet fully answered.\n"
           "# TYPE liveops_requests_in_progress gauge\n";
    line("liveops_requests_in_progress %lld\n", requestsInProgress_.load());
    out += "# HELP liveops_refused_connections_total Connections closed at once: too many open, none to "
           "reclaim.\n"
           "# TYPE liveops_refused_connections_total counter\n";
    line("liveops_refused_connections_total %llu\n",
         static_cast<unsigned long long>(refusedConnections_.load()));
    out += "# HELP liveops_reclaimed_connections_total Connections closed to make room for new ones.\n"
           "# TYPE liveops_reclaimed_connections_total counter\n";
    line("liveops_reclaimed_connections_total %llu\n",
         static_cast<unsigned long long>(reclaimedConnections_.load()));
    out += "# HELP liveops_install_rows_stored_total Install rows this process stored.\n"
           "# TYPE liveops_install_rows_stored_total counter\n";
    line("liveops_install_rows_stored_total %llu\n", static_cast<unsigned long long>(rowsStored_.load()));
    out += "# HELP liveops_install_rows Install rows in the database (every server sharing it); -1: "
           "unreadable.\n"
           "# TYPE liveops_install_rows gauge\n";
    line("liveops_install_rows %lld\n", rowsInDatabase);
    return out;
}

} // namespace liveops
