#pragma once
// The ad-availability probe: fetches a short JSON answer once when its scene starts, and from then on keeps
// the settings-store key "ads" at 1 (ads may show) or 0 (the answer's first record asks to hide them).

#include "menus/CheckAdsHide.h"

#include "core/Behaviour.h"
#include "core/Coroutine.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::net {
class Request;
}

class Testadshude : public qs::Behaviour {
public:
    /// The probe's address; empty: the `probe-url` setting.
    std::string path;
    /// The last response body.
    std::string jsonstring;
    /// The records of the last answer; empty until one has been read.
    std::vector<CheckAdsHide> jsonplayer;
    /// The last request failed.
    bool internalservererror = false;

    void start() override;
    /// Writes "ads" every frame.
    void update() override;

    /// Reads the probe's answer once the request is done.
    qs::Coroutine WaitForRequest(std::shared_ptr<qs::net::Request> request);

    static constexpr const char* kAdsKey = "ads";
    static void describe(qs::TypeBuilder<Testadshude>& t);

private:
    bool answered_ = false;
};
