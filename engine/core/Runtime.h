#pragma once
// The runtime owns the scene objects, the frame, time, the scheduler and the scenes.
//
// One frame, in order (`step`):
//   systems' input → systems' animation (clips sampled, joints posed, hit boxes moved onto their bones)
//   → systems' physics (physics steps, trigger and hit events, then the navigation crowd moving its agents)
//   → scene-start calls → posted input events (clicks) → per-frame calls
//   → late per-frame calls → delayed calls → routines → removals → a pending scene load → systems' render.

#include "core/Coroutine.h"
#include "core/GameObject.h"
#include "core/Time.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qs {

class Behaviour;

/// A part of the engine that runs at fixed points of the frame (physics, input, rendering).
class System {
public:
    virtual ~System() = default;
    virtual void input(float /*unscaledDt*/) {}
    /// Animation, before physics: bodies are posed (and the colliders on their bones placed) before any
    /// collision step or ray of the frame looks at them.
    virtual void animate(float /*dt*/) {}
    /// Physics and other simulation, before the scene-start and per-frame calls.
    virtual void simulate(float /*dt*/) {}
    virtual void render() {}
    /// Called before the objects of the old scene are removed by a scene load.
    virtual void sceneUnloading() {}
    /// Called when a scene load has made every object of the new scene (`objects`, in creation order, with
    /// the transforms and fields of the scene's data) and before any of their created calls.
    virtual void sceneBuilt(const std::string& /*scene*/, const std::vector<GameObject*>& /*objects*/) {}
};

/// How a scene builds its objects. Returns false (after logging why) if the scene cannot be built; whatever
/// it made is then removed without any lifecycle call.
using SceneBuilder = std::function<bool(Runtime&)>;
/// What a scene can do ahead of its load without touching the runtime (read its file on another thread).
using ScenePrefetch = std::function<void()>;

class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    /// The runtime of this process (the last one constructed that still lives).
    static Runtime& current();
    static Runtime* currentOrNull();

    // Frame
    // ---------------------------------------------------------------------------------------------------
    /// Runs one frame of `unscaledDt` seconds.
    void step(float unscaledDt);
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    void setTimeScale(float scale) { time_.timeScale = scale < 0 ? 0 : scale; }
    LocalClock& localClock() { return clock_; }
    void addSystem(System* system);
    void removeSystem(System* system);
    /// The system of type T that this runtime owns, made (from the runtime) on first use: for engine
    /// modules whose components need one per runtime, such as animation. It goes with the runtime, after
    /// every object.
    template <class T>
    T& ownedSystem() {
        for (auto& s : ownedSystems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return *t;
        auto made = std::make_unique<T>(*this);
        T& system = *made;
        ownedSystems_.push_back(std::move(made));
        addSystem(&system);
        return system;
    }
    /// Runs `fn` in the next frame, after the scene-start calls and before the per-frame calls: where a
    /// player's clicks and other input events take effect.
    void post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }
    /// True when something asked the application to quit.
    bool quitRequested() const { return quitRequested_; }
    void requestQuit() { quitRequested_ = true; }

    // Objects
    // -------------------------------------------------------------------------------------------------
    /// A new active object at the root (or under `parent`), in the current scene.
    GameObject* createObject(std::string name, Transform* parent = nullptr);
    /// A deep copy of `original` and everything below it, with references inside the copy pointing into the
    /// copy. Created calls run once the whole copy is built.
    GameObject* instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation,
                            Transform* parent = nullptr);
    /// Removes an object (with its children) or a single component at the end of the frame, or after `delay`
    /// seconds of game time.
    void destroy(GameObject* object, double delay = 0);
    void destroy(Component* component, double delay = 0);
    /// Keeps the root of `object` across scene loads.
    void dontDestroyOnLoad(GameObject* object);

    /// Begins a batch: objects made until the matching `endBatch` get their created and enable calls only
    /// when it ends, in the order they were made. Batches nest.
    void beginBatch();
    void endBatch();
    /// Removes what the batch made so far without any lifecycle call (a scene file that failed half way).
    void abandonBatch();

    // Look-ups (active objects unless asked otherwise)
    // ---------------------------------------------------------
    GameObject* find(std::string_view name) const;
    /// An object by path from a root: "Canvas/Panel/OK".
    GameObject* findByPath(std::string_view path, bool includeInactive = false) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (const auto& obj : objects_) {
            if (!obj || obj->destroyQueued_ || (!includeInactive && !obj->activeInHierarchy_)) continue;
            if (T* t = obj->getComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        const std::vector<TypeIndexEntry>* entries =
            componentsOfType(typeid(T), [](Component* c) -> void* { return dynamic_cast<T*>(c); });
        if (!entries) {
            for (const auto& obj : objects_) {
                if (!obj || obj->destroyQueued_ || (!includeInactive && !obj->activeInHierarchy_)) continue;
                for (T* t : obj->getComponents<T>())
                    out.push_back(t);
            }
            return out;
        }
        for (const TypeIndexEntry& e : *entries) {
            if (e.object->destroyQueued_ || (!includeInactive && !e.object->activeInHierarchy_)) continue;
            out.push_back(static_cast<T*>(e.component));
        }
        return out;
    }
    /// Every object in creation order, inactive ones included.
    std::vector<GameObject*> allObjects() const;
    /// Hands over the watched transforms (`Transform::watchMoves`) whose world pose may have changed since
    /// the last call, each once, with their world values worked out; `out` is replaced.
    void takeMovedTransforms(std::vector<Transform*>& out);
    /// Stops listing moved transforms (the system that took them is gone) until a transform is watched again.
    void stopWatchingMoves();
    std::vector<GameObject*> rootObjects() const;

    // Scenes
    // --------------------------------------------------------------------------------------------------
    void defineScene(std::string name, SceneBuilder builder, ScenePrefetch prefetch = {});
    /// Lets the scene get ready for a load that is likely soon (the screen that leads to it opened). A load
    /// works the same without it; unknown names are ignored.
    void prefetchScene(std::string_view name);
    /// "Mainmenu" → "MainMenu": two names of one scene.
    void defineSceneAlias(std::string alias, std::string name);
    bool hasScene(std::string_view name) const;
    std::vector<std::string> sceneNames() const;
    /// Loads the scene at the end of this frame. Unknown names are logged and ignored.
    void loadScene(std::string_view name);
    /// Loads a scene now (between frames: start-up, tests). Returns false if it is unknown or failed to
    /// build.
    bool loadSceneNow(std::string_view name);
    const std::string& activeSceneName() const { return activeScene_; }
    /// Counts scene loads that happened, so that callers can tell a new scene from the old one.
    std::uint64_t sceneLoadCount() const { return sceneLoads_; }

    // Scheduler (used through Behaviour)
    // ----------------------------------------------------------------------
    void invoke(Behaviour& target, std::string_view name, double delay, double interval, bool repeating);
    void cancelInvoke(const Behaviour& target, std::string_view name, bool all);
    bool isInvoking(const Behaviour& target, std::string_view name, bool any) const;
    CoroutineId startCoroutine(Behaviour& owner, Coroutine routine, std::uint64_t parent = 0);
    void stopCoroutine(CoroutineId id);
    void stopCoroutines(const Component& owner);
    bool isCoroutineRunning(std::uint64_t id) const { return liveRoutines_.count(id) != 0; }
    std::size_t pendingInvokeCount() const;
    std::size_t runningCoroutineCount() const { return liveRoutines_.size(); }

private:
    /// Due times within this of now count as now (sums of frame times drift by rounding).
    static constexpr double kTimeEpsilon = 1e-6;

    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend struct Coroutine::promise_type;

    struct Invocation {
        Handle owner;
        Behaviour* target;
        std::string name;
        double due;
        double interval;
        bool repeating;
        bool cancelled;
    };
    struct Routine {
        std::uint64_t id;
        Handle owner;
        Component* ownerPtr;
        Coroutine::HandleType handle;
        std::uint64_t parent = 0; // a routine waiting for this one to end
        bool stopped = false;
        int executing = 0;
    };
    struct DelayedRemoval {
        Handle target;
        double due;
    };
    struct Batch {
        std::vector<GameObject*> created;
    };

    // lifecycle
    void registerObject(std::unique_ptr<GameObject> obj);
    void attachComponent(GameObject& obj, Component& c);
    void refreshComponent(Component& c);
    void activateTree(GameObject& obj);
    void updateHierarchyActive(GameObject& obj, bool parentActive);
    void runCreatedCalls(GameObject& obj);
    void addToUpdateLists(Component& c);
    void removeFromUpdateLists(Component& c);
    void queueRemoval(GameObject& obj);
    void flushRemovals();
    void removeNow(GameObject& obj, bool withCalls);
    void removeComponentNow(Component& c, bool withCalls);
    void tagChanged(GameObject& obj, const std::string& oldTag);

    // phases
    void runStarts();
    void runUpdates();
    void runLateUpdates();
    void runInvokes();
    void runRoutines();
    void resume(Routine& r);
    void finishRoutine(Routine& r);
    bool routineReady(const Routine& r) const;
    void runDelayedRemovals();
    bool performSceneLoad(const std::string& name);
    void compactObjects();
    const std::string* resolveScene(std::string_view name) const;
    void cloneInto(const GameObject& src, GameObject& dst, RefMap& map,
                   std::vector<std::pair<Component*, const Component*>>& comps);

    Time time_;
    LocalClock clock_;
    bool quitRequested_ = false;
    std::vector<System*> systems_;
    std::vector<std::unique_ptr<System>> ownedSystems_;
    std::vector<std::function<void()>> posted_;

    std::vector<std::unique_ptr<GameObject>> objects_; // creation order; null slots compacted at frame end
    // The components of each type looked up by type, in the order a walk of the objects finds them: a look-up
    // then costs that type's components, not every object's (each character's footsteps ask for the camera).
    // An index is made again after a component of its type came or went (`componentsChanged`); whether a
    // component's class is of an index's type is worked out once per class.
    struct TypeIndexEntry {
        GameObject* object;
        void* component; // the `T*` of the index's type
    };
    struct TypeIndex {
        std::type_index type;
        void* (*cast)(Component*); // the component as the index's type, or null
        std::vector<TypeIndexEntry> entries;
    };
    struct ClassBits {
        std::uint64_t of = 0;    // the indexes whose type the class is of
        std::uint64_t known = 0; // the indexes asked about already
    };
    static constexpr std::size_t kMaxTypeIndexes = 64;
    /// The index of `type` (made when missing or out of date); null once there are too many to keep.
    const std::vector<TypeIndexEntry>* componentsOfType(std::type_index type,
                                                        void* (*cast)(Component*)) const;
    /// A component came or goes: the indexes of its type are out of date.
    void componentsChanged(Component& c) const;
    mutable std::vector<TypeIndex> typeIndexes_;
    mutable std::uint64_t currentIndexes_ = 0; // one bit per index in `typeIndexes_` that is up to date
    mutable std::unordered_map<std::type_index, ClassBits> classBits_;
    std::vector<Transform*> moved_; // watched transforms that moved, each once
    bool watchingMoves_ = false;
    std::uint64_t nextSerial_ = 1;
    std::unordered_map<std::string, std::vector<GameObject*>> tagIndex_;
    std::vector<GameObject*> removalQueue_;
    std::vector<Component*> componentRemovalQueue_;
    std::vector<DelayedRemoval> delayedRemovals_;
    std::vector<Batch> batches_;

    std::vector<Component*> startQueue_;
    std::vector<Component*> updateList_;
    std::vector<Component*> lateUpdateList_;
    bool updateListDirty_ = false;
    bool lateUpdateListDirty_ = false;

    std::vector<Invocation> invocations_;
    bool invocationsDirty_ = false;
    std::vector<std::unique_ptr<Routine>> routines_;
    std::unordered_map<std::uint64_t, Routine*> liveRoutines_;
    std::uint64_t nextRoutineId_ = 1;

    struct SceneEntry {
        SceneBuilder build;
        ScenePrefetch prefetch;
    };
    std::map<std::string, SceneEntry, std::less<>> scenes_;
    std::map<std::string, std::string, std::less<>> aliases_;
    std::string activeScene_;
    std::string pendingScene_;
    bool hasPendingScene_ = false;
    std::uint64_t sceneLoads_ = 0;
    Runtime* previous_ = nullptr;
};

} // namespace qs
