/*
 * Advances the object world one step at a time: it moves the clock, calls systems and components
 * in a fixed order, then removes what was queued and switches scenes. Flag changes go through
 * refreshComponent, which turns them into awake, enable, disable and a queued start. Batches hold
 * these calls back until a whole copy or scene is built. Destroying only queues; flushRemovals
 * deletes. Because component and system calls can change the world while it is being walked, loops
 * here often go by index, over a copied list or over handles.
 */
#include "core/Runtime.h"

#include "core/Behaviour.h"
#include "core/Log.h"

#include <algorithm>
#include <cassert>

// [SECTION] runtime and frame   [SECTION] objects and lifecycle   [SECTION] copies   [SECTION] removal
// [SECTION] look-ups   [SECTION] scenes
// The scheduler (delayed calls by name and routines) is in RuntimeScheduler.cpp.

namespace qs {

namespace {
// The newest runtime. Each one remembers the one it replaced and puts it back when it ends, so
// nested runtimes must end in reverse order of creation.
Runtime* g_current = nullptr;
} // namespace

// [SECTION] runtime and frame ------------------------------------------------------------------------------

Runtime::Runtime() : previous_(g_current) {
    g_current = this;
}

Runtime::~Runtime() {
    // Remove everything without calls into game code: the process or test is ending.
    for (auto& r : routines_) {
        // Routine frames go first: destroying one runs the destructors of its locals, which may
        // still refer to objects or systems.
        if (r->handle) r->handle.destroy();
        r->handle = {};
    }
    routines_.clear();
    liveRoutines_.clear();
    objects_.clear();
    ownedSystems_.clear();
    g_current = previous_;
}

Runtime& Runtime::current() {
    assert(g_current && "no runtime");
    return *g_current;
}

Runtime* Runtime::currentOrNull() {
    return g_current;
}

void Runtime::addSystem(System* system) {
    // A system added twice is still called once per pass, in the order of first adding. The list
    // holds plain pointers, so a system has to be taken out before it is deleted.
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void Runtime::removeSystem(System* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

void Runtime::step(float unscaledDt) {
    // A negative step counts as 0, so realtimeSinceStartup never runs backwards. With a step of
    // 0.02 and a time scale of 0.5, deltaTime and time move by 0.01 and the real time by 0.02.
    if (unscaledDt < 0) unscaledDt = 0;
    ++time_.frameCount;
    time_.unscaledDeltaTime = unscaledDt;
    time_.deltaTime = unscaledDt * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.realtimeSinceStartup += unscaledDt;

    // Each pass walks a fresh copy, so a system may add or remove systems while being called. One
    // removed during a pass is still in that pass's copy and has to outlive it.
    for (System* s : std::vector<System*>(systems_))
        s->input(unscaledDt);
    for (System* s : std::vector<System*>(systems_))
        s->animate(time_.deltaTime);
    for (System* s : std::vector<System*>(systems_))
        s->simulate(time_.deltaTime);
    // Starts come before the updates, so a component enabled since the last step has had its start
    // call before its first update.
    runStarts();
    if (!posted_.empty()) {
        std::vector<std::function<void()>> now;
        // Swapping the list out means that a function posted by one of these waits for the next
        // step instead of growing the list being walked.
        now.swap(posted_);
        for (auto& fn : now)
            fn();
    }
    runUpdates();
    runLateUpdates();
    runInvokes();
    runRoutines();
    // Delayed removals that have come due only join the queues here, so they must run before the
    // flush to be gone in this step.
    runDelayedRemovals();
    flushRemovals();
    // The switch waits until the component passes are over, so loadScene can be called from an
    // update without deleting objects that the pass is still walking.
    if (hasPendingScene_) {
        hasPendingScene_ = false;
        performSceneLoad(pendingScene_);
    }
    for (System* s : std::vector<System*>(systems_))
        s->render();
}

// [SECTION] objects and lifecycle
// ----------------------------------------------------------------------------

GameObject* Runtime::createObject(std::string name, Transform* parent) {
    // The constructor is private to GameObject and its friends, so std::make_unique could not call
    // it.
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject* obj = owned.get();
    obj->serial_ = nextSerial_++;
    // The transform is wired by hand and becomes the first component; later code relies on
    // transform_ being set for every object.
    auto transform = std::make_unique<Transform>();
    transform->gameObject_ = obj;
    transform->typeInfo_ = &TypeRegistry::global().of<Transform>();
    obj->transform_ = transform.get();
    obj->components_.push_back(std::move(transform));
    registerObject(std::move(owned));
    // Inside a batch the object is marked, and refreshComponent makes no calls on it until the
    // outermost endBatch clears the mark.
    if (!batches_.empty()) {
        obj->pendingCreation_ = true;
        batches_.back().created.push_back(obj);
    }
    if (parent) obj->transform_->setParent(parent, false);
    return obj;
}

void Runtime::registerObject(std::unique_ptr<GameObject> obj) {
    for (const auto& c : obj->components_)
        componentsChanged(*c);
    // slot_ has to equal the object's index in objects_, because removeNow deletes through it.
    obj->slot_ = objects_.size();
    objects_.push_back(std::move(obj));
}

void Runtime::beginBatch() {
    batches_.push_back({});
}

void Runtime::endBatch() {
    if (batches_.empty()) return;
    // The list is taken out and the batch popped before any call runs, so objects made by an awake
    // belong to no finished batch.
    std::vector<GameObject*> created = std::move(batches_.back().created);
    batches_.pop_back();
    if (!batches_.empty()) {
        // An inner batch hands its objects to the outer one: calls wait until the outermost ends.
        auto& outer = batches_.back().created;
        outer.insert(outer.end(), created.begin(), created.end());
        return;
    }
    std::vector<Handle> handles;
    handles.reserve(created.size());
    for (GameObject* obj : created) {
        // All marks are cleared before the first call, so an awake that reaches a later object of
        // the batch can already switch it on. Handles are kept because a call may also remove one
        // of these objects.
        obj->pendingCreation_ = false;
        handles.push_back(obj->handle());
    }
    // Every object of the batch gets its created and enable calls, in creation order, before any scene start.
    for (Handle h : handles)
        if (auto* obj = static_cast<GameObject*>(objects::get(h))) runCreatedCalls(*obj);
}

void Runtime::abandonBatch() {
    if (batches_.empty()) return;
    std::vector<GameObject*> created = std::move(batches_.back().created);
    batches_.pop_back();
    // Children first is not needed: removing a root removes its subtree, so skip those already gone.
    std::vector<Handle> handles;
    for (GameObject* obj : created)
        handles.push_back(obj->handle());
    // No calls are made: the batch's objects have not been woken yet, so they get no onDestroy
    // either.
    for (Handle h : handles)
        if (auto* obj = static_cast<GameObject*>(objects::get(h))) removeNow(*obj, false);
    compactObjects();
}

void Runtime::attachComponent(GameObject& obj, Component& c) {
    // Runs even for a pending object, since type look-ups find components before they are woken.
    componentsChanged(c);
    if (!obj.pendingCreation_) refreshComponent(c);
}

void Runtime::runCreatedCalls(GameObject& obj) {
    // Components may add components while being woken: walk by index.
    for (std::size_t i = 0; i < obj.components_.size(); ++i)
        refreshComponent(*obj.components_[i]);
}

// Brings a component in line with its flags; calling it again with nothing changed does nothing.
// Awake comes once, when the object is first active in the hierarchy, even if the component is
// disabled. It runs only while awoken, enabled and active together, and each change of that gives
// one onEnable or onDisable.
void Runtime::refreshComponent(Component& c) {
    if (c.destroyed_) return;
    GameObject& obj = *c.gameObject_;
    if (obj.pendingCreation_) return;
    if (obj.activeInHierarchy_ && !c.awoken_) {
        // Set before the call, so that a refresh caused by awake itself does not wake the
        // component a second time.
        c.awoken_ = true;
        c.awake();
        if (c.destroyed_) return;
    }
    // Worked out after awake, which may have disabled the component or deactivated its object.
    bool shouldRun = c.awoken_ && c.enabled_ && obj.activeInHierarchy_;
    if (shouldRun && !c.running_) {
        c.running_ = true;
        c.onEnable();
        // onEnable may have switched the component off again through a nested refresh, which has
        // already made the onDisable call; going on would put a stopped component into the update
        // lists.
        if (!c.running_) return;
        if (!c.started_) {
            // The flag keeps a component that is disabled and enabled again before its start from
            // being queued twice. It enters the update lists only after start.
            if (!c.queuedForStart_) {
                c.queuedForStart_ = true;
                startQueue_.push_back(&c);
            }
        } else {
            addToUpdateLists(c);
        }
    } else if (!shouldRun && c.running_) {
        c.running_ = false;
        // Taken out before onDisable, so a component switched off during an update pass before its
        // turn gets no update in that pass.
        removeFromUpdateLists(c);
        c.onDisable();
    }
}

void Runtime::updateHierarchyActive(GameObject& obj, bool parentActive) {
    bool now = parentActive && obj.activeSelf_;
    // Stops where nothing changes. If a child is off by its own flag, switching its parent leaves
    // it inactive, and its whole subtree needs no visit.
    if (now == obj.activeInHierarchy_) return;
    obj.activeInHierarchy_ = now;
    if (!now) {
        for (auto& c : obj.components_)
            if (c->routineCount_ > 0) stopCoroutines(*c);
    }
    for (std::size_t i = 0; i < obj.components_.size(); ++i)
        refreshComponent(*obj.components_[i]);
    // A copy, because the calls below may attach or detach children. The parent state is read anew
    // for each child, as a call may have switched this object back.
    std::vector<Transform*> children = obj.transform_->children();
    for (Transform* child : children) {
        // A call above may have moved or removed the child; only follow those still below this object.
        if (child->parent_ == obj.transform_)
            updateHierarchyActive(child->gameObject(), obj.activeInHierarchy_);
    }
}

void Runtime::takeMovedTransforms(std::vector<Transform*>& out) {
    out.clear();
    // The swap hands the caller's emptied vector back as the new list, so both buffers keep their
    // capacity from frame to frame.
    out.swap(moved_);
    for (Transform* t : out) {
        t->listed_ = false;
        // Fresh values keep the rule that a stale watched transform is listed.
        if (t->stale_) t->refresh();
    }
}

void Runtime::stopWatchingMoves() {
    watchingMoves_ = false;
    // listed_ has to match membership in moved_: removeNow goes by it to decide whether a removed
    // transform must be taken out of the list.
    for (Transform* t : moved_)
        t->listed_ = false;
    moved_.clear();
}

void Runtime::addToUpdateLists(Component& c) {
    const TypeInfo& t = *c.typeInfo_;
    // An index of -1 means not listed, so adding twice does nothing. That matters when start
    // disables and enables its own component: the nested refresh lists it first and runStarts then
    // tries again.
    if (t.hasUpdate() && c.updateIndex_ < 0) {
        c.updateIndex_ = static_cast<std::int32_t>(updateList_.size());
        updateList_.push_back(&c);
    }
    if (t.hasLateUpdate() && c.lateUpdateIndex_ < 0) {
        c.lateUpdateIndex_ = static_cast<std::int32_t>(lateUpdateList_.size());
        lateUpdateList_.push_back(&c);
    }
}

void Runtime::removeFromUpdateLists(Component& c) {
    if (c.updateIndex_ >= 0) {
        // The entry is blanked, not erased, so that a running pass keeps its place and other
        // indexes stay right. Removing b from [a, b, c] leaves [a, null, c]; compacting later
        // gives [a, c] and c goes from index 2 to 1.
        updateList_[c.updateIndex_] = nullptr;
        c.updateIndex_ = -1;
        updateListDirty_ = true;
    }
    if (c.lateUpdateIndex_ >= 0) {
        lateUpdateList_[c.lateUpdateIndex_] = nullptr;
        c.lateUpdateIndex_ = -1;
        lateUpdateListDirty_ = true;
    }
}

namespace {
template <class IndexOf>
void compactList(std::vector<Component*>& list, IndexOf indexOf) {
    // The write position never passes the read position, so packing in place is sound and keeps
    // the call order. indexOf returns a reference to the index field that belongs to this list.
    std::size_t out = 0;
    for (Component* c : list) {
        if (!c) continue;
        indexOf(*c) = static_cast<std::int32_t>(out);
        list[out++] = c;
    }
    list.resize(out);
}
} // namespace

void Runtime::runStarts() {
    // Components queued during this pass (made by a start call) start in the same pass.
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        // Removing a component blanks its entry here, even while this loop is running.
        if (!c) continue;
        // Cleared before the tests, so a component that was disabled before its turn is queued
        // afresh when it is next enabled.
        c->queuedForStart_ = false;
        if (!c->running_ || c->started_ || c->gameObject_->destroyQueued_) continue;
        c->started_ = true;
        c->start();
        if (c->running_) addToUpdateLists(*c);
    }
    startQueue_.clear();
}

void Runtime::runUpdates() {
    // Behaviours enabled during the pass are appended and wait for the next frame.
    const std::size_t n = updateList_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Component* c = updateList_[i]) c->update();
    // Packing waits for the end of the pass; moving entries during it would make the loop skip
    // components.
    if (updateListDirty_) {
        compactList(updateList_, [](Component& c) -> std::int32_t& { return c.updateIndex_; });
        updateListDirty_ = false;
    }
}

void Runtime::runLateUpdates() {
    // Read after the update pass, so an already started component that was enabled again during it
    // gets its late update this frame, although its update waits for the next.
    const std::size_t n = lateUpdateList_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Component* c = lateUpdateList_[i]) c->lateUpdate();
    if (lateUpdateListDirty_) {
        compactList(lateUpdateList_, [](Component& c) -> std::int32_t& { return c.lateUpdateIndex_; });
        lateUpdateListDirty_ = false;
    }
}

void Runtime::tagChanged(GameObject& obj, const std::string& oldTag) {
    // Objects tagged \"Untagged\" are left out of the index, and look-ups for that tag scan all
    // objects. An index entry keeps the order in which objects received the tag, not the order of
    // creation.
    if (oldTag != "Untagged") {
        auto it = tagIndex_.find(oldTag);
        if (it != tagIndex_.end()) std::erase(it->second, &obj);
    }
    if (obj.tag_ != "Untagged") tagIndex_[obj.tag_].push_back(&obj);
}

void Runtime::dontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // The mark goes on the root, since a scene load tests roots only and removes or keeps whole
    // trees.
    object->transform_->root().gameObject().survivesSceneLoads_ = true;
}

// [SECTION] copies
// -------------------------------------------------------------------------------------------

GameObject* Runtime::instantiate(const GameObject& original, Transform* parent) {
    beginBatch();
    RefMap map;
    std::vector<std::pair<Component*, const Component*>> comps;
    GameObject* copy = createObject(original.name_ + "(Clone)", parent);
    cloneInto(original, *copy, map, comps);
    // References are remapped only once the whole tree exists, because a component may refer to an
    // object that is copied after it. The batch holds awake back until this is done.
    for (auto& [dst, src] : comps)
        dst->typeInfo_->remapFields(dst->typeInfo_->self(dst), map);
    endBatch();
    return copy;
}

GameObject* Runtime::instantiate(const GameObject& original, Vec3 position, Quat rotation,
                                 Transform* parent) {
    // The inner call opens a batch of its own and hands its objects to this one, so awake sees the
    // given position and rotation.
    beginBatch();
    GameObject* copy = instantiate(original, parent);
    copy->transform_->setPosition(position);
    copy->transform_->setRotation(rotation);
    endBatch();
    return copy;
}

void Runtime::cloneInto(const GameObject& src, GameObject& dst, RefMap& map,
                        std::vector<std::pair<Component*, const Component*>>& comps) {
    map[src.handle()] = &dst;
    map[src.transform_->handle()] = dst.transform_;
    dst.setTag(src.tag_);
    dst.layer_ = src.layer_;
    dst.transform_->localPosition_ = src.transform_->localPosition_;
    dst.transform_->localRotation_ = src.transform_->localRotation_;
    dst.transform_->localScale_ = src.transform_->localScale_;
    dst.transform_->changed();
    // The copy is still pending in a batch, so this sets flags without making component calls.
    dst.setActive(src.activeSelf_);
    for (const auto& c : src.components_) {
        // createObject has already given the copy its transform, and its values were set above.
        if (c.get() == src.transform_) continue;
        const TypeInfo& type = *c->typeInfo_;
        Component* made = type.create();
        if (!made) {
            log::warning("copy of '" + src.name_ + "': component " + type.name() + " cannot be copied");
            continue;
        }
        // Flag and fields are set before the component is attached, so it never runs with default
        // values.
        made->enabled_ = c->enabled_;
        type.copyFields(type.self(made), type.self(const_cast<Component*>(c.get())));
        dst.addComponent(type, std::unique_ptr<Component>(made));
        map[c->handle()] = made;
        comps.emplace_back(made, c.get());
    }
    for (Transform* child : src.transform_->children()) {
        GameObject* childCopy = createObject(child->gameObject().name_, dst.transform_);
        cloneInto(child->gameObject(), *childCopy, map, comps);
    }
}

// [SECTION] removal
// ------------------------------------------------------------------------------------------

void Runtime::destroy(GameObject* object, double delay) {
    if (!object) return;
    if (delay > 0) {
        // Due by game time, so the wait stands still at time scale 0. At time 10 a delay of 2.5 is
        // due at 12.5. The handle lets the target go earlier by other means.
        delayedRemovals_.push_back({object->handle(), time_.time + delay});
        return;
    }
    queueRemoval(*object);
}

void Runtime::destroy(Component* component, double delay) {
    if (!component) return;
    if (component == component->gameObject_->transform_) {
        log::error("a transform cannot be removed from its object; remove the object instead");
        return;
    }
    if (delay > 0) {
        delayedRemovals_.push_back({component->handle(), time_.time + delay});
        return;
    }
    // Unlike an object, a queued component carries no mark: it keeps running and can be found
    // until flushRemovals takes it.
    if (std::find(componentRemovalQueue_.begin(), componentRemovalQueue_.end(), component) ==
        componentRemovalQueue_.end())
        componentRemovalQueue_.push_back(component);
}

void Runtime::queueRemoval(GameObject& obj) {
    if (obj.destroyQueued_) return;
    std::vector<GameObject*> stack{&obj};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // The whole subtree is marked at once, so look-ups by name or tag and pending starts pass
        // over it from now on. Only the top object is queued, because removeNow takes the tree
        // below it.
        o->destroyQueued_ = true;
        for (Transform* c : o->transform_->children())
            stack.push_back(&c->gameObject());
    }
    removalQueue_.push_back(&obj);
}

void Runtime::runDelayedRemovals() {
    if (delayedRemovals_.empty()) return;
    std::vector<DelayedRemoval> due;
    std::erase_if(delayedRemovals_, [&](const DelayedRemoval& d) {
        // Entries not yet due stay unless their target is already gone. kTimeEpsilon allows for
        // rounding in the summed frame times.
        if (d.due > time_.time + kTimeEpsilon) return objects::get(d.target) == nullptr;
        due.push_back(d);
        return true;
    });
    for (const DelayedRemoval& d : due) {
        Object* o = objects::get(d.target);
        if (auto* obj = dynamic_cast<GameObject*>(o))
            queueRemoval(*obj);
        else if (auto* c = dynamic_cast<Component*>(o))
            destroy(c);
    }
}

void Runtime::flushRemovals() {
    // Destroy calls may remove more objects; keep going until nothing is queued.
    bool removedAny = false;
    while (!removalQueue_.empty() || !componentRemovalQueue_.empty()) {
        // Handles replace the pointers before any call runs, since removing one entry may delete
        // another, such as a child queued along with its parent.
        std::vector<Handle> comps;
        for (Component* c : componentRemovalQueue_)
            comps.push_back(c->handle());
        componentRemovalQueue_.clear();
        for (Handle h : comps)
            if (auto* c = static_cast<Component*>(objects::get(h))) removeComponentNow(*c, true);

        std::vector<Handle> roots;
        for (GameObject* o : removalQueue_)
            roots.push_back(o->handle());
        removalQueue_.clear();
        for (Handle h : roots) {
            if (auto* o = static_cast<GameObject*>(objects::get(h))) {
                removeNow(*o, true);
                removedAny = true;
            }
        }
    }
    // Packed once at the end, because removal reaches objects through their slots and leaves empty
    // ones behind.
    if (removedAny) compactObjects();
}

void Runtime::removeComponentNow(Component& c, bool withCalls) {
    GameObject& obj = *c.gameObject_;
    if (withCalls) {
        if (c.running_) {
            c.running_ = false;
            removeFromUpdateLists(c);
            c.onDisable();
        }
        // Only a component that was woken gets onDestroy. destroyed_ is set first, which makes
        // later refreshes return and keeps the call from repeating.
        if (c.awoken_ && !c.destroyed_) {
            c.destroyed_ = true;
            c.onDestroy();
        }
    }
    c.destroyed_ = true;
    c.running_ = false;
    // Repeated for a removal without calls, and for a component that its own onDisable switched on
    // again.
    removeFromUpdateLists(c);
    if (c.routineCount_ > 0) stopCoroutines(c);
    if (c.queuedForStart_)
        std::replace(startQueue_.begin(), startQueue_.end(), &c, static_cast<Component*>(nullptr));
    auto& list = obj.components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (it != list.end()) {
        // Has to come before the erase, which deletes the component: componentsChanged needs its
        // class.
        componentsChanged(c);
        list.erase(it);
    }
}

void Runtime::removeNow(GameObject& root, bool withCalls) {
    // The whole subtree, parents before children.
    std::vector<GameObject*> tree;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        tree.push_back(o);
        o->destroyQueued_ = true;
        // Children are pushed in reverse so that they come off the stack in their own order: with
        // A and B, B goes in first and A is visited first.
        const auto& kids = o->transform_->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back(&(*it)->gameObject());
    }
    std::vector<Handle> handles;
    for (GameObject* o : tree)
        handles.push_back(o->handle());

    if (withCalls) {
        // Every running component of the tree is disabled before the first onDestroy, which
        // therefore meets a tree that is already switched off.
        for (Handle h : handles) {
            auto* o = static_cast<GameObject*>(objects::get(h));
            if (!o) continue;
            for (std::size_t i = 0; i < o->components_.size(); ++i) {
                Component& c = *o->components_[i];
                if (c.running_) {
                    c.running_ = false;
                    removeFromUpdateLists(c);
                    c.onDisable();
                }
            }
        }
        for (Handle h : handles) {
            auto* o = static_cast<GameObject*>(objects::get(h));
            if (!o) continue;
            for (std::size_t i = 0; i < o->components_.size(); ++i) {
                Component& c = *o->components_[i];
                if (c.awoken_ && !c.destroyed_) {
                    c.destroyed_ = true;
                    c.onDestroy();
                }
            }
        }
    }
    // The calls above may have changed the tree; take it again from the handles.
    auto* rootNow = static_cast<GameObject*>(objects::get(root.handle()));
    if (!rootNow) return;
    // The parent would otherwise keep a pointer to a deleted transform among its children.
    if (Transform* parent = rootNow->transform_->parent_) std::erase(parent->children_, rootNow->transform_);
    rootNow->transform_->parent_ = nullptr;
    rootNow->transform_->changed();
    for (Handle h : handles) {
        auto* o = static_cast<GameObject*>(objects::get(h));
        if (!o) continue;
        for (auto& c : o->components_) {
            c->destroyed_ = true;
            c->running_ = false;
            removeFromUpdateLists(*c);
            if (c->routineCount_ > 0) stopCoroutines(*c);
            if (c->queuedForStart_)
                std::replace(startQueue_.begin(), startQueue_.end(), c.get(),
                             static_cast<Component*>(nullptr));
        }
        // The tag index, the moved list and open batches all hold plain pointers, so the object
        // must leave each of them before it is deleted.
        if (o->tag_ != "Untagged") {
            auto it = tagIndex_.find(o->tag_);
            if (it != tagIndex_.end()) std::erase(it->second, o);
        }
        // Children moved elsewhere by a destroy call leave this tree.
        for (Transform* child : o->transform_->children_) {
            // A child without the mark was attached by a call after the tree was listed. It is not
            // deleted with its parent but becomes a root.
            if (!child->gameObject().destroyQueued_) {
                child->parent_ = nullptr;
                child->changed();
            }
        }
        if (o->transform_->listed_) std::erase(moved_, o->transform_);
        for (auto& b : batches_)
            std::erase(b.created, o);
        for (const auto& c : o->components_)
            componentsChanged(*c);
        // Deletes the object but leaves its slot empty, as erasing would shift the slots of all
        // later objects. Loops over objects_ test for null for this reason.
        objects_[o->slot_].reset();
    }
}

void Runtime::compactObjects() {
    std::size_t out = 0;
    for (auto& o : objects_) {
        if (!o) continue;
        o->slot_ = out;
        // Order is kept, so look-ups still meet earlier objects first. While nothing has been
        // skipped, an entry moves onto itself, which leaves a unique_ptr unchanged.
        objects_[out++] = std::move(o);
    }
    objects_.resize(out);
}

// [SECTION] look-ups
// -----------------------------------------------------------------------------------------

const std::vector<Runtime::TypeIndexEntry>* Runtime::componentsOfType(std::type_index type,
                                                                      void* (*cast)(Component*)) const {
    // Each type asked for gets a cached list, rebuilt on request once its bit in currentIndexes_
    // is clear. Entries follow object order and include inactive objects and those queued for
    // removal, so callers filter.
    std::size_t i = 0;
    while (i < typeIndexes_.size() && typeIndexes_[i].type != type)
        ++i;
    if (i == typeIndexes_.size()) {
        // No room for another type: null tells the caller that there is no list, which is
        // different from an empty one.
        if (i == kMaxTypeIndexes) return nullptr;
        if (typeIndexes_.empty()) typeIndexes_.reserve(kMaxTypeIndexes); // entries stay where they are
        typeIndexes_.push_back({type, cast, {}});
    }
    TypeIndex& index = typeIndexes_[i];
    // One bit per list in a 64-bit word, so kMaxTypeIndexes must not exceed 64.
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (!(currentIndexes_ & bit)) {
        index.entries.clear();
        for (const auto& obj : objects_) {
            if (!obj) continue;
            for (const auto& c : obj->components_)
                if (void* t = index.cast(c.get())) index.entries.push_back({obj.get(), t});
        }
        currentIndexes_ |= bit;
    }
    return &index.entries;
}

void Runtime::componentsChanged(Component& c) const {
    if (!currentIndexes_) return;
    // Remembers for each class which lists it belongs to: known marks the lists already tested, of
    // those that matched. The casts run again only when types have been added since.
    ClassBits& bits = classBits_[std::type_index(typeid(c))];
    // Three lists give the mask 0b111. A full table is handled apart, because shifting a 64-bit
    // value by 64 is undefined.
    const std::uint64_t all = typeIndexes_.size() == kMaxTypeIndexes
                                  ? ~std::uint64_t{0}
                                  : (std::uint64_t{1} << typeIndexes_.size()) - 1;
    if (bits.known != all) {
        for (std::size_t i = 0; i < typeIndexes_.size(); ++i) {
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (!(bits.known & bit) && typeIndexes_[i].cast(&c)) bits.of |= bit;
        }
        bits.known = all;
    }
    // Only lists that can hold this class go stale: with lists 0b111 current and a class matching
    // 0b010, 0b101 stay current.
    currentIndexes_ &= ~bits.of;
}

GameObject* Runtime::find(std::string_view name) const {
    for (const auto& o : objects_)
        if (o && o->activeInHierarchy_ && !o->destroyQueued_ && o->name_ == name) return o.get();
    return nullptr;
}

GameObject* Runtime::findByPath(std::string_view path, bool includeInactive) const {
    std::size_t slash = path.find('/');
    // \"A/B/C\" looks for a root named A and passes \"B/C\" to its transform. Without a slash the
    // whole path is the root's name.
    std::string_view rootName = path.substr(0, slash);
    for (const auto& o : objects_) {
        if (!o || o->destroyQueued_ || o->transform_->parent_ || o->name_ != rootName) continue;
        GameObject* found = o.get();
        if (slash != std::string_view::npos) {
            Transform* t = o->transform_->find(path.substr(slash + 1));
            found = t ? &t->gameObject() : nullptr;
        }
        // If this root has no match the search goes on, since several roots may share a name.
        if (found && (includeInactive || found->activeInHierarchy_)) return found;
    }
    return nullptr;
}

GameObject* Runtime::findWithTag(std::string_view tag) const {
    if (tag == "Untagged") {
        for (const auto& o : objects_)
            if (o && o->activeInHierarchy_ && !o->destroyQueued_ && o->tag_ == tag) return o.get();
        return nullptr;
    }
    auto it = tagIndex_.find(std::string(tag));
    if (it == tagIndex_.end()) return nullptr;
    // The first hit is the active object that has held the tag longest, which need not be the
    // oldest object.
    for (GameObject* o : it->second)
        if (o->activeInHierarchy_ && !o->destroyQueued_) return o;
    return nullptr;
}

std::vector<GameObject*> Runtime::findGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    if (tag == "Untagged") {
        for (const auto& o : objects_)
            if (o && o->activeInHierarchy_ && !o->destroyQueued_ && o->tag_ == tag) out.push_back(o.get());
        return out;
    }
    auto it = tagIndex_.find(std::string(tag));
    if (it == tagIndex_.end()) return out;
    for (GameObject* o : it->second)
        if (o->activeInHierarchy_ && !o->destroyQueued_) out.push_back(o);
    return out;
}

std::vector<GameObject*> Runtime::allObjects() const {
    std::vector<GameObject*> out;
    // Inactive objects and those queued for removal are included; only emptied slots are passed
    // over.
    for (const auto& o : objects_)
        if (o) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> Runtime::rootObjects() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o && !o->transform_->parent_) out.push_back(o.get());
    return out;
}

// [SECTION] scenes
// -------------------------------------------------------------------------------------------

void Runtime::defineScene(std::string name, SceneBuilder builder, ScenePrefetch prefetch) {
    // Defining a name again replaces its builder and prefetch.
    scenes_[std::move(name)] = {std::move(builder), std::move(prefetch)};
}

void Runtime::prefetchScene(std::string_view name) {
    if (const std::string* resolved = resolveScene(name))
        if (const ScenePrefetch& prefetch = scenes_.at(*resolved).prefetch) prefetch();
}

void Runtime::defineSceneAlias(std::string alias, std::string name) {
    aliases_[std::move(alias)] = std::move(name);
}

const std::string* Runtime::resolveScene(std::string_view name) const {
    auto a = aliases_.find(name);
    // An alias wins over a scene of the same name and is followed once only: with a to b and b to
    // c, asking for a looks for a scene named b.
    std::string_view target = a != aliases_.end() ? std::string_view(a->second) : name;
    auto it = scenes_.find(target);
    return it == scenes_.end() ? nullptr : &it->first;
}

bool Runtime::hasScene(std::string_view name) const {
    return resolveScene(name) != nullptr;
}

std::vector<std::string> Runtime::sceneNames() const {
    std::vector<std::string> out;
    for (auto& [name, b] : scenes_)
        out.push_back(name);
    return out;
}

void Runtime::loadScene(std::string_view name) {
    const std::string* resolved = resolveScene(name);
    if (!resolved) {
        log::error("scene '" + std::string(name) + "' is not known and cannot be loaded");
        return;
    }
    // The name is checked at the call, but the load waits for the end of the step. A later request
    // in the same step replaces this one.
    pendingScene_ = *resolved;
    hasPendingScene_ = true;
}

bool Runtime::loadSceneNow(std::string_view name) {
    const std::string* resolved = resolveScene(name);
    if (!resolved) {
        log::error("scene '" + std::string(name) + "' is not known and cannot be loaded");
        return false;
    }
    // Runs at once, deleting the old scene's objects before it returns, so the caller must not go
    // on using pointers to them.
    return performSceneLoad(*resolved);
}

bool Runtime::performSceneLoad(const std::string& name) {
    // Systems hear of the unload while the old objects still exist.
    for (System* s : std::vector<System*>(systems_))
        s->sceneUnloading();
    for (const auto& o : objects_)
        if (o && !o->transform_->parent_ && !o->survivesSceneLoads_) queueRemoval(*o);
    flushRemovals();
    activeScene_ = name;
    ++sceneLoads_;
    beginBatch();
    bool ok = scenes_.at(name).build(*this);
    if (ok) {
        // Systems see the new objects before endBatch wakes them, so what they set up here is
        // ready for the first awake.
        for (System* s : std::vector<System*>(systems_))
            s->sceneBuilt(name, batches_.back().created);
        endBatch();
    } else {
        // The old scene is already gone by now. Surviving objects stay, and activeScene_ keeps the
        // name of the scene that failed.
        abandonBatch();
        log::error("scene '" + name + "' failed to build; it is left empty");
    }
    return ok;
}

} // namespace qs
