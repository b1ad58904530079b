/*
 * Keeps reward timers as claim times in a JSON file and works out the remaining wait from the
 * clock whenever asked. Nothing counts down in memory: each query reads the file again, so lists
 * sharing a timer name see each other's claims. A claim checks the index and the wait, writes the
 * time, then tells the listeners. Those hang on a static event, apart from any single list.
 */
#include "rewards/TimedRewards.h"

#include "core/Log.h"
#include "core/TypeRegistry.h"
#include "platform/Folders.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>

namespace qs::kit {

namespace {

// An empty function here means the system clock is used. Being a local static, it is built on
// first use, whatever the order of start-up.
std::function<std::int64_t()>& clockFn() {
    static std::function<std::int64_t()> fn;
    return fn;
}

std::string timersPath() {
    return folders::persistentDataPath() + "/" + TimedRewards::kFileName;
}

// The timers file: {"<timer name>": {"<index>": <claim time, seconds since 1970>}}. Anything else in it is
// ignored; a damaged file counts as no claims (logged) and is replaced at the next claim.
nlohmann::json readTimers() {
    const std::string path = timersPath();
    if (!folders::fileExists(path)) return nlohmann::json::object();
    auto text = folders::readTextFile(path);
    // Parsing runs with exceptions off, so broken JSON yields a discarded value and an unreadable
    // file a null one. Neither is an object, and both end in the warning below.
    nlohmann::json doc = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!doc.is_object()) {
        log::warning("timed rewards: " + path + " is damaged; every reward counts as never claimed");
        return nlohmann::json::object();
    }
    return doc;
}

} // namespace

void TimedReward::describe(TypeBuilder<TimedReward>& t) {
    t.field("unitName", &TimedReward::unitName)
        .field("reward", &TimedReward::reward)
        .field("waitSeconds", &TimedReward::waitSeconds);
}

void ClaimEvent::add(const Object& owner, std::function<void(int)> fn) {
    listeners_.push_back({owner.handle(), std::move(fn)});
}

void ClaimEvent::remove(const Object& owner) {
    // Drops every listener of this owner, however many it added.
    std::erase_if(listeners_, [h = owner.handle()](const Listener& l) { return l.owner == h; });
}

void ClaimEvent::invoke(int index) const {
    std::vector<Listener> snapshot = listeners_; // a listener may subscribe or leave meanwhile
    // The owner is looked up right before its call, so one destroyed by an earlier listener is
    // skipped. A listener removed during the round still gets this call, because the snapshot
    // holds it.
    for (const Listener& l : snapshot)
        if (objects::get(l.owner) && l.fn) l.fn(index);
}

ClaimEvent& TimedRewards::onClaimPrize() {
    static ClaimEvent event;
    return event;
}

void TimedRewards::setClock(std::function<std::int64_t()> clock) {
    clockFn() = std::move(clock);
}

std::int64_t TimedRewards::now() {
    if (clockFn()) return clockFn()();
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void TimedRewards::awake() {
    // The list that woke last takes over as the instance.
    instance_ = this;
}

const TimedReward* TimedRewards::GetReward(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= rewards.size()) return nullptr;
    return &rewards[static_cast<std::size_t>(index)];
}

std::optional<std::int64_t> TimedRewards::claimedAt(int index) const {
    nlohmann::json timers = readTimers();
    auto list = timers.find(timerName);
    if (list == timers.end() || !list->is_object()) return std::nullopt;
    auto at = list->find(std::to_string(index));
    // A time that isn't a whole number counts as never claimed, which makes the reward available.
    if (at == list->end() || !at->is_number_integer()) return std::nullopt;
    return at->get<std::int64_t>();
}

double TimedRewards::secondsLeft(int index) const {
    const TimedReward* reward = GetReward(index);
    auto at = claimedAt(index);
    // An index outside the list also gives 0, which is why isAvailable checks GetReward as well.
    if (!reward || !at) return 0;
    // A clock set back before the claim counts from the claim, so the wait is never longer than set.
    double elapsed = std::max<double>(0, static_cast<double>(now() - *at));
    // With a wait of 86400, a claim at 1000 and the clock at 4600, 3600 seconds have passed and
    // 82800 are left. With the clock at 400, elapsed is held at 0 and the full 86400 remain.
    return std::max(0.0, reward->waitSeconds - elapsed);
}

void TimedRewards::ClaimPrize(int index) {
    if (!GetReward(index)) {
        log::warning("timed rewards: there is no reward " + std::to_string(index));
        return;
    }
    if (double left = secondsLeft(index); left > 0) {
        // Rounded up, so half a second left is logged as 1 s and not as 0.
        log::info("timed rewards: reward " + std::to_string(index) + " can be claimed in " +
                  std::to_string(static_cast<long long>(std::ceil(left))) + " s");
        return;
    }
    // The whole document is read and written back, so the timers of other lists in the file are
    // kept.
    nlohmann::json timers = readTimers();
    // Indexing a missing name creates a null entry; that, or any other value that isn't an object,
    // is replaced so the index can be stored under it.
    if (!timers[timerName].is_object()) timers[timerName] = nlohmann::json::object();
    timers[timerName][std::to_string(index)] = now();
    if (!folders::writeFileAtomic(timersPath(), timers.dump(2)))
        log::error("timed rewards: cannot store the claim in " + timersPath());
    // Raised after the write, so a listener asking for secondsLeft already sees the stored claim.
    onClaimPrize().invoke(index);
}

void TimedRewards::describe(TypeBuilder<TimedRewards>& t) {
    t.field("timerName", &TimedRewards::timerName)
        .field("rewards", &TimedRewards::rewards)
        .operation("ClaimPrize", &TimedRewards::ClaimPrize);
}

void registerRewardsTypes() {
    TypeRegistry::global().add<TimedRewards>();
}

} // namespace qs::kit
