#pragma once
// What the HTTP client's two transports share (net/HttpClient.cpp on libcurl, net/HttpClientFetch.cpp on the
// browser's fetch): the list of live clients and the system that polls them. Only the transports include it.

#include "core/Runtime.h"

#include <vector>

namespace qs::net {

class HttpClient;

namespace detail {

/// The clients of this process, the newest last.
std::vector<HttpClient*>& liveClients();

// The system that polls the clients of one runtime. The runtime keeps a plain pointer to it and says nothing
// when it goes, so a pump is never freed or unregistered: once its clients are gone it polls nothing. That
// lets a client and its runtime end in either order.
class Pump : public System {
public:
    std::vector<HttpClient*> clients;
    void input(float) override;
};

Pump& pumpFor(Runtime& runtime);

} // namespace detail
} // namespace qs::net
