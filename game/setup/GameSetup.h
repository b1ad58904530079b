#pragma once
// What a run of the game needs around its runtime: every type its scenes name, its scenario commands, and the
// systems of a frame (physics, navigation, the HTTP client, the input layer).

#include <memory>
#include <string>

namespace qs {
class Runtime;
class Settings;
class System;
class PhysicsWorld;
class NavWorld;
namespace net {
class HttpClient;
}
} // namespace qs

namespace game {

class MissionRecorder;
class ShotRecorder;

/// Registers every type the game's scenes and templates name. Safe to call again.
void registerTypes();
/// Registers the game's scenario commands (aiming and firing, the ad stand-ins). Safe to call again.
void registerScenarioCommands();
/// Registers the bot's scenario commands (`mission-level`, `autoplay-mission`). Safe to call again.
void registerAutoplayCommands();
/// Registers the scenes of `<appData>/scenes` (and their aliases) with `runtime`; returns how many.
int registerScenes(qs::Runtime& runtime, const std::string& appData);

/// Leaves behind what level selection leaves when `level` is picked, so that a mission scene opened directly
/// (the window's --scene MyScene) plays it.
void chooseLevel(qs::Runtime& runtime, int level);

/// The systems one run of the game needs beside its runtime. Make it after the runtime, drop it before.
class Session {
public:
    /// Starts the systems for `runtime` with the addresses and limits of `settings`.
    Session(qs::Runtime& runtime, const qs::Settings& settings);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    qs::PhysicsWorld& physics() { return *physics_; }
    qs::NavWorld& navigation() { return *nav_; }
    qs::net::HttpClient& http() { return *http_; }
    MissionRecorder& recorder() { return *recorder_; }

private:
    qs::Runtime& runtime_;
    std::unique_ptr<qs::PhysicsWorld> physics_;
    // After physics: the crowd steps in the physics phase, after the bodies.
    std::unique_ptr<qs::NavWorld> nav_;
    std::unique_ptr<qs::net::HttpClient> http_;
    std::unique_ptr<qs::System> inputFrameEnd_;
    std::unique_ptr<MissionRecorder> recorder_;
    std::unique_ptr<ShotRecorder> shots_;
};

} // namespace game
