/*
 * Turns a stretch of play into a Replay and drives a runtime from one again. While recording,
 * input() appends a frame, the control observers and the request tap file their events under a
 * frame index, and render() adds a checkpoint when one is due. Playback starts with prepare();
 * each stepFrame() then hands out due answers, sets the input, posts the changes, steps the
 * runtime and compares a checkpoint if one was recorded. Both sides hang callbacks that hold
 * `this` on shared hooks, so these must be taken out before the object goes.
 */
#include "replay/ReplaySession.h"

#include "core/Log.h"
#include "core/Random.h"
#include "core/Transform.h"
#include "net/HttpClient.h"
#include "net/Reachability.h"
#include "ui/Button.h"
#include "ui/LinkText.h"
#include "ui/Slider.h"

#include <chrono>

namespace qs::replay {

// The hash folds names and hashes in list order, so the same objects in another order give another
// checkpoint. The list itself is kept too, which lets stepFrame() name the first object that
// differs.
Checkpoint makeCheckpoint(std::uint32_t frame, std::vector<ObjectHash> objects) {
    Checkpoint c;
    c.frame = frame;
    Hasher h;
    for (const ObjectHash& o : objects)
        h.text(o.name), h.add(o.hash);
    c.hash = h.value;
    c.objects = std::move(objects);
    return c;
}

std::string objectPath(const GameObject& object) {
    std::string path = object.name();
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}

// [SECTION] recording ------------------------------------------------------------------------------------

Recorder::Recorder(Runtime& runtime, StateHash hash) : runtime_(runtime), hash_(std::move(hash)) {
    runtime_.addSystem(this);
}

Recorder::~Recorder() {
    // The observers and the tap hold `this` and would outlive it. After finish() they are already
    // empty, and clearing them again could drop hooks that someone else has set since.
    if (recording_) stopObserving(), net::requestTap() = {};
    runtime_.removeSystem(this);
}

void Recorder::begin(Values start, Values files) {
    replay_ = Replay{};
    replay_.start = std::move(start);
    replay_.files = std::move(files);
    // The new seed goes into the replay; prepare() seeds with it, so the game draws the same
    // random numbers from this point on.
    replay_.seed = random::reseed();
    replay_.wallClock =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    replay_.hour = runtime_.localClock().hour;
    replay_.minute = runtime_.localClock().minute;
    const Time& t = runtime_.time();
    replay_.gameTime = t.time;
    replay_.engineTime = t.realtimeSinceStartup;
    replay_.frameCount = t.frameCount;
    replay_.timeScale = t.timeScale;
    recording_ = true;
    elapsed_ = 0;
    // Each change from outside the game runs in the frame just recorded.
    auto keep = [this](const Component& control, Click::Kind kind, float value, const std::string& link) {
        // Before the first input() there is no frame to file a change under, and size() - 1 would
        // wrap around, so such a change is dropped.
        if (!replay_.frames.empty())
            replay_.clicks.push_back({static_cast<std::uint32_t>(replay_.frames.size() - 1),
                                      objectPath(control.gameObject()), kind, value, link});
    };
    Button::clickObserver = [keep](Button& b) { keep(b, Click::Kind::Button, 0, {}); };
    Slider::changeObserver = [keep](Slider& s, float value) { keep(s, Click::Kind::Slider, value, {}); };
    LinkText::tapObserver = [keep](LinkText& l, const std::string& name) {
        keep(l, Click::Kind::Link, 0, name);
    };
    // Requests are numbered as the game starts them; an answer comes in the input step of the frame about
    // to be recorded (or at once, inside the frame that started the request).
    requests_.clear();
    nextRequest_ = 0;
    net::RequestTap& tap = net::requestTap();
    tap.started = [this](const net::Request& r) { requests_[&r] = nextRequest_++; };
    tap.answered = [this](const net::Request& r, bool atOnce) {
        auto it = requests_.find(&r);
        if (it == requests_.end()) return; // started before the recording: nobody in it waits for it
        Answer a;
        a.request = it->second;
        a.atOnce = atOnce;
        // With 10 frames recorded (0 to 9), an answer given at once belongs to frame 9, which is
        // running, and any other to frame 10, which answerDue() serves before that frame steps.
        // With no frame yet, both give 0.
        a.frame = static_cast<std::uint32_t>(replay_.frames.size() - (atOnce && !replay_.frames.empty()));
        a.post = r.method() == net::Method::Post;
        a.url = r.url();
        a.status = r.responseCode();
        a.networkError = r.isNetworkError();
        a.httpError = r.isHttpError();
        a.error = r.error();
        a.body = r.text();
        replay_.answers.push_back(std::move(a));
        // The entry goes with the answer, since a later request may be created at the same address
        // and has to count as a new one.
        requests_.erase(it);
    };
    tap.answerFrom = nullptr;
}

Replay Recorder::finish(Values outcome) {
    recording_ = false;
    stopObserving();
    // A request still in flight here leaves no Answer, so on playback it finds none and stays in
    // flight as well.
    net::requestTap() = {};
    requests_.clear();
    replay_.outcome = std::move(outcome);
    return std::move(replay_);
}

void Recorder::stopObserving() {
    Button::clickObserver = nullptr;
    Slider::changeObserver = nullptr;
    LinkText::tapObserver = nullptr;
}

void Recorder::input(float unscaledDt) {
    if (!recording_) return;
    Frame f;
    f.dt = unscaledDt;
    f.reachability = static_cast<std::uint8_t>(net::reachability());
    f.input = gameInput();
    replay_.frames.push_back(std::move(f));
}

void Recorder::render() {
    if (!recording_ || replay_.frames.empty()) return;
    // checkpointDue() gets the recorded time before and after this frame, so the spacing follows
    // the summed frame lengths and not the number of frames.
    const double before = elapsed_;
    elapsed_ += replay_.frames.back().dt;
    if (!checkpointDue(before, elapsed_)) return;
    std::vector<ObjectHash> objects;
    hash_(objects);
    replay_.checkpoints.push_back(
        makeCheckpoint(static_cast<std::uint32_t>(replay_.frames.size() - 1), std::move(objects)));
}

// [SECTION] playback -------------------------------------------------------------------------------------

Player::Player(Runtime& runtime, const Replay& replay, StateHash hash)
    : runtime_(runtime), replay_(replay), hash_(std::move(hash)) {}

Player::~Player() {
    if (answering_) net::requestTap().answerFrom = nullptr;
}

void Player::answerDue() {
    // Answers were stored in the order they came, so their frames never go down and the first
    // later one ends the loop. A request started while one is being answered may still join this
    // pass, if its answer lies further on and is due.
    for (; nextAnswer_ < replay_.answers.size(); ++nextAnswer_) {
        const Answer& a = replay_.answers[nextAnswer_];
        if (a.frame > next_) break;
        // An answer that no request of the playback took was for someone who is not there (an object of the
        // screens before the recording): nobody waits for it.
        if (std::shared_ptr<net::Request> r = std::move(requests_[nextAnswer_]))
            r->answer(a.status, a.networkError, a.httpError, a.error, a.body);
    }
}

void Player::prepare() {
    random::seed(replay_.seed);
    Time& t = runtime_.time();
    t.time = replay_.gameTime;
    t.realtimeSinceStartup = replay_.engineTime;
    t.frameCount = replay_.frameCount;
    runtime_.setTimeScale(replay_.timeScale);
    runtime_.localClock().hour = replay_.hour;
    runtime_.localClock().minute = replay_.minute;
    if (!replay_.frames.empty())
        net::setReachabilityOverride(static_cast<net::Reachability>(replay_.frames.front().reachability));
    // Nothing is sent: each request the game starts gets the answer recorded for it, in the same frame.
    requests_.assign(replay_.answers.size(), nullptr);
    // taken_ and requests_ run parallel to replay_.answers: the same index means the same answer.
    taken_.assign(replay_.answers.size(), false);
    nextAnswer_ = 0;
    answering_ = true;
    net::requestTap().answerFrom = [this](const std::shared_ptr<net::Request>& r) {
        // The first answer not yet taken of a request to the same address, in the order they were started.
        std::size_t best = replay_.answers.size();
        for (std::size_t i = 0; i < replay_.answers.size(); ++i) {
            const Answer& a = replay_.answers[i];
            if (taken_[i] || a.url != r->url() || a.post != (r->method() == net::Method::Post)) continue;
            // Answers lie in order of arrival, so the lowest request number decides. If request 4
            // was answered before request 2 at the same address, the first request of the playback
            // takes the answer of number 2.
            if (best == replay_.answers.size() || a.request < replay_.answers[best].request) best = i;
        }
        if (best == replay_.answers.size()) return; // never answered while recording: it stays in flight
        // Marked before answering, because the answer may make the game start another request to
        // the same address, which must not take this one again.
        taken_[best] = true;
        const Answer& a = replay_.answers[best];
        // One that came at once (or is already due) is answered now; the others in their frame.
        if (a.atOnce || best < nextAnswer_)
            r->answer(a.status, a.networkError, a.httpError, a.error, a.body);
        else
            requests_[best] = r;
    };
}

bool Player::apply(const Click& click) {
    GameObject* obj = runtime_.findByPath(click.path);
    if (!obj) return false;
    switch (click.kind) {
    case Click::Kind::Button: {
        auto* button = obj->getComponent<Button>();
        return button && button->click(Button::By::Outside);
    }
    case Click::Kind::Slider: {
        auto* slider = obj->getComponent<Slider>();
        if (!slider || !slider->interactable || !slider->isActiveAndEnabled()) return false;
        slider->setValue(click.value, Slider::By::Outside);
        return true;
    }
    case Click::Kind::Link: {
        auto* link = obj->getComponent<LinkText>();
        return link && link->tap(click.link, LinkText::By::Outside);
    }
    }
    return false;
}

bool Player::stepFrame() {
    if (done() || !mismatch_.empty()) return false;
    // Answers come before the step, as they came in the input step while recording.
    answerDue();
    const Frame& f = replay_.frames[next_];
    gameInput() = f.input;
    net::setReachabilityOverride(static_cast<net::Reachability>(f.reachability));
    for (; nextClick_ < replay_.clicks.size() && replay_.clicks[nextClick_].frame == next_; ++nextClick_) {
        // The click is copied into the task, and applying_ is set only around apply(), so
        // applying() is true just while the recorded change is made. An earlier mismatch is kept,
        // as only the first is reported.
        runtime_.post([this, click = replay_.clicks[nextClick_]] {
            applying_ = true;
            const bool applied = apply(click);
            applying_ = false;
            if (applied || !mismatch_.empty()) return;
            // Indexed by Click::Kind, so the order must follow the enumerators, and each text
            // needs its %s: without it, replace() would throw.
            static constexpr const char* kWhat[] = {"the button %s cannot be clicked",
                                                    "the slider %s cannot be moved",
                                                    "the link %s cannot be tapped"};
            std::string what = kWhat[static_cast<int>(click.kind)];
            what.replace(what.find("%s"), 2, click.path);
            mismatch_ = "frame " + std::to_string(click.frame) + ": " + what + " as it was when recorded";
        });
    }
    runtime_.step(f.dt);
    while (nextCheckpoint_ < replay_.checkpoints.size() && replay_.checkpoints[nextCheckpoint_].frame < next_)
        ++nextCheckpoint_;
    if (nextCheckpoint_ < replay_.checkpoints.size() && replay_.checkpoints[nextCheckpoint_].frame == next_) {
        const Checkpoint& want = replay_.checkpoints[nextCheckpoint_++];
        std::vector<ObjectHash> objects;
        hash_(objects);
        const Checkpoint got = makeCheckpoint(static_cast<std::uint32_t>(next_), std::move(objects));
        ++compared_;
        if (got.hash != want.hash && mismatch_.empty()) {
            std::string who = "the set of objects";
            // Only the common length is compared object by object. If that part agrees and the
            // lengths differ, the two counts are reported instead.
            const std::size_t n = std::min(got.objects.size(), want.objects.size());
            for (std::size_t i = 0; i < n; ++i)
                if (got.objects[i] != want.objects[i]) {
                    who = got.objects[i].name == want.objects[i].name
                              ? "object " + want.objects[i].name
                              : "object " + want.objects[i].name + " (found " + got.objects[i].name + ")";
                    break;
                }
            if (who == "the set of objects" && got.objects.size() != want.objects.size())
                who = std::to_string(want.objects.size()) + " objects recorded, " +
                      std::to_string(got.objects.size()) + " now";
            mismatch_ = "frame " + std::to_string(next_) + ": " + who + " differs from the recording";
        }
    }
    ++next_;
    // False after the last frame too, even when it matched, so a caller has to look at mismatch()
    // to tell the end from a difference.
    return mismatch_.empty() && !done();
}

} // namespace qs::replay
