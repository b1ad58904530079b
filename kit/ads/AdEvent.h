#pragma once
// An SDK event: handlers added in code, called in the order they were added.

#include <functional>
#include <vector>

namespace qs::kit {

template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;

    /// Adds a handler; it stays for the life of the event's ad.
    void add(Handler handler) { handlers_.push_back(std::move(handler)); }
    AdEvent& operator+=(Handler handler) {
        add(std::move(handler));
        return *this;
    }
    std::size_t handlerCount() const { return handlers_.size(); }

    /// Calls every handler. A handler may add handlers or drop the ad; those added wait for the next fire.
    void fire(Args... args) const {
        std::vector<Handler> snapshot = handlers_;
        for (const Handler& h : snapshot)
            if (h) h(args...);
    }

private:
    std::vector<Handler> handlers_;
};

} // namespace qs::kit
