#pragma once
// The kill cam (docs/replays.md): the player's shots of a mission watched again from a free camera. While a
// mission plays (live, or a recording played back) the shot trace takes each of the player's shots: where the
// bullet was in every frame of its flight and where every character stood, from the shot until a little
// after the bullet landed. The kill cam screen poses the scene from that trace at a time of the shot's
// timeline: it orbits around the bullet's path, runs in slow motion, pauses and scrubs. Opened during the
// mission (the "Watch the kill" button after a kill), the mission waits under it and is put back exactly as
// it was when it closes; opened from the result screen ("Watch again"), the mission scene is built again from
// the recording's seed, level and gun, only to be looked at, and the result screen comes back after it.

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "core/Math.h"
#include "core/Runtime.h"
#include "ui/Button.h"
#include "ui/Slider.h"
#include "ui/Text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {

/// One shot of the player as the trace keeps it.
struct ShotTrace {
    /// A character's place in a sample.
    struct Pose {
        qs::Vec3 position;
        qs::Quat rotation;
        bool active = true;
    };
    /// The scene at one frame of the shot.
    struct Sample {
        /// Seconds of game time since the shot.
        float time = 0;
        /// Where the bullet was (where it landed, once it has).
        qs::Vec3 bullet;
        bool flying = true;
        /// One per character of `characters`, in that order.
        std::vector<Pose> poses;
    };
    /// The object paths of the characters that lived when the shot was fired, in creation order (a path
    /// that several share is told apart by its order).
    std::vector<std::string> characters;
    /// Per character: the timeline's time at which it died during the shot (negative if it did not), and
    /// the body it left (while the scene that made it stands).
    std::vector<float> diedAt;
    std::vector<qs::Ref<qs::GameObject>> bodies;
    std::vector<Sample> samples;
    /// Frames since the mission scene was built, when the shot was fired.
    std::uint64_t frame = 0;
    qs::Vec3 muzzle;
    /// "kill", "hit" or "miss".
    std::string outcome = "miss";
    /// The object the bullet struck ("" for none that counts).
    std::string struck;
    /// Metres from the muzzle to where it landed.
    float distance = 0;

    /// Seconds of the timeline (the last sample's time).
    float length() const { return samples.empty() ? 0 : samples.back().time; }
    /// The bullet at `t` seconds of the timeline, between the samples around it.
    qs::Vec3 bulletAt(float t) const;
    /// The index of the last sample at or before `t`, and how far toward the next one `t` is (0 to 1).
    std::size_t sampleAt(float t, float& outFraction) const;
};

/// Takes the player's shots of the mission scene into `shots()`: the shots of the mission being played, or
/// of the one played last. A mission built again for the kill cam leaves them as they are.
class ShotRecorder final : public qs::System {
public:
    explicit ShotRecorder(qs::Runtime& runtime);
    ~ShotRecorder() override;
    ShotRecorder(const ShotRecorder&) = delete;
    ShotRecorder& operator=(const ShotRecorder&) = delete;

    /// Seconds of game time the trace goes on after the bullet landed.
    static constexpr float kAfterLanding = 1.5f;
    /// The longest timeline kept (a bullet that flies its whole life).
    static constexpr float kLongest = 8;

    static const std::vector<ShotTrace>& shots() { return shots_; }
    /// The index of the last shot that killed, else of the last shot; -1 without shots.
    static int lastKill();
    /// The seed the mission's recording began with (the random source's, for building it again).
    static std::uint64_t seed() { return seed_; }

    void sceneBuilt(const std::string& scene, const std::vector<qs::GameObject*>& objects) override;
    void sceneUnloading() override;
    void render() override;

private:
    void beginShot();
    void sample();
    qs::Runtime& runtime_;
    bool tracing_ = false;
    std::uint64_t frames_ = 0;
    int lastSerial_ = 0;
    int lastStrike_ = 0;
    bool open_ = false;
    double shotTime_ = 0;
    double landedAt_ = -1;
    qs::Ref<qs::Component> bullet_;
    std::vector<qs::Ref<qs::GameObject>> characters_;
    static inline std::vector<ShotTrace> shots_;
    static inline std::uint64_t seed_ = 0;
};

/// The kill cam screen: its own camera, the bullet and its path drawn in the scene, and its panel (the shot,
/// the timeline, play and pause, slower and faster, the previous and next shot, close).
class KillCam : public qs::Behaviour {
public:
    /// The speeds offered, slowest first.
    static constexpr float kSpeeds[] = {0.1f, 0.25f, 0.5f, 1.0f};
    /// The free camera's vertical field of view in degrees.
    static constexpr float kFieldOfView = 50;
    /// How far above the picture's centre the bullet is shown, as a part of the half height: the middle of
    /// the picture above the panel (the panel is the bottom 160 of 720).
    static constexpr float kFocusRaise = 80.0f / 360.0f;

    /// Opens the kill cam on shot `index` of `ShotRecorder::shots()` in the scene that is loaded (the
    /// mission); null if there is no such shot or it is already open.
    static KillCam* open(qs::Runtime& runtime, int index);
    /// The kill cam that is open, or null.
    static KillCam* current() { return current_.get(); }
    /// Builds the mission scene again for the kill cam, on shot `index`, from the result screen.
    static void watchAgain(qs::Runtime& runtime, int index);
    /// True while the mission scene is being built again for the kill cam (nothing records it).
    static bool rebuilding() { return pending_ >= 0 || (current_ && current_->rebuilt_); }

    int shot() const { return shot_; }
    float time() const { return time_; }
    float speed() const { return kSpeeds[speed_]; }
    bool playing() const { return playing_; }
    /// Where the drawn bullet is now.
    qs::Vec3 bulletShown() const;
    qs::Transform* view() const { return view_.get() ? &view_->transform() : nullptr; }

    /// The timeline at `seconds` (clamped to it); the scene is posed at once.
    void seek(float seconds);
    void setPlaying(bool playing);
    void slower();
    void faster();
    /// Turns the camera about the bullet's path by degrees (right, up) and moves it in or out by a factor.
    void orbit(float yawDegrees, float pitchDegrees, float zoomFactor = 1);
    void previousShot();
    void nextShot();
    /// Runs `fn` with the characters where the mission has them (not posed for the picture).
    template <class F>
    void unposed(F&& fn) {
        unpose();
        fn();
        pose();
    }
    /// Puts the mission back as it was (or the result screen, after "Watch again") and goes.
    void close();

    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

    static void describe(qs::TypeBuilder<KillCam>& t);

private:
    void build();
    void showShot(int index);
    /// The characters as the trace has them at the timeline's time, for the picture of this frame only: posed
    /// after the frame's per-frame calls, before the window draws, and put back by the poser before the next
    /// frame's input, so that the mission's simulation never sees them posed (the recording's checkpoints
    /// read the mission unposed, `missionState`).
    void pose();
    void poseStandIns(const ShotTrace& t, std::size_t sample, float fraction);
    void unpose();
    void dropStandIns();
    void place();
    void refreshPanel();
    const ShotTrace* trace() const;

    int shot_ = 0;
    float time_ = 0;
    int speed_ = 1;
    bool playing_ = true;
    bool rebuilt_ = false;
    float yaw_ = 0, pitch_ = 15, distance_ = 6;
    float lastPointerX_ = 0, lastPointerY_ = 0;
    bool dragging_ = false;
    bool closed_ = false;
    // What the mission had when the kill cam opened, put back when it closes.
    struct Held {
        qs::Ref<qs::GameObject> object;
        qs::Vec3 position;
        qs::Quat rotation;
        bool active = true;
    };
    std::vector<Held> held_;
    std::vector<qs::Ref<qs::Behaviour>> stopped_;
    std::vector<qs::Ref<qs::GameObject>> hidden_;
    float timeScale_ = 1;
    bool paused_ = false;
    // The objects of this shot, matched to the trace's characters.
    std::vector<qs::Ref<qs::GameObject>> cast_;
    // The kill cam's own copy of the body of each character that dies in the shot: it stands in for the
    // character before the hit (a character is removed a second after its death) and falls after it, so the
    // bullet meets someone and the body falls under it.
    std::vector<qs::Ref<qs::GameObject>> standIns_;
    qs::Ref<qs::GameObject> view_;
    qs::Ref<qs::GameObject> bullet_;
    std::vector<qs::Ref<qs::GameObject>> path_;
    qs::Ref<qs::Text> title_;
    qs::Ref<qs::Text> clock_;
    qs::Ref<qs::Text> playLabel_;
    qs::Ref<qs::Slider> timeline_;
    bool seeking_ = false;

    struct Poser final : qs::System {
        KillCam* cam = nullptr;
        void input(float) override { cam->unpose(); }
    } poser_;

    static inline qs::Ref<KillCam> current_;
    static inline int pending_ = -1;
    friend class ShotRecorder;
};

/// The result screen's "Watch again": opens the kill cam on the mission's last kill (its button is hidden
/// when the mission had no shot).
class WatchAgain : public qs::Behaviour {
public:
    qs::Ref<qs::GameObject> button;
    void start() override;
    void watch();
    static void describe(qs::TypeBuilder<WatchAgain>& t);
};

/// The mission's "Watch the kill" button, shown for a few seconds after each kill. Its key and gamepad button
/// (the "WatchKill" binding) open it too, and its label names them, since with mouse look a click fires.
class KillCamOffer : public qs::Behaviour {
public:
    static constexpr float kShownSeconds = 4;
    void update() override;
    /// The button's click.
    void watch();
    /// "Watch the kill (K)", with the gamepad's button while one is plugged in ("Watch the kill (K / RB)").
    static std::string promptText();
    static void describe(qs::TypeBuilder<KillCamOffer>&) {}

private:
    friend class ShotRecorder;
    void open();
    qs::Ref<qs::GameObject> button_;
    qs::Ref<qs::Text> label_;
    float shownFor_ = 0;
    int offered_ = -1;
};

void registerKillCamTypes();
void registerKillCamCommands();

} // namespace game
