#pragma once
// A base for behaviours of which exactly one copy may exist, reached through `Instance()`, which finds or
// creates that copy on demand.

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "core/Runtime.h"

template <class T>
class Singleton : public qs::Behaviour {
public:
    /// The copy in use: the stored one while it lives, else the first active T in the loaded scenes, else a
    /// new object named after T with one T on it.
    static T* Instance() {
        if (T* live = instance.get()) return live;
        qs::Runtime& runtime = qs::Runtime::current();
        if (T* found = runtime.findObjectOfType<T>()) {
            instance = found;
            return found;
        }
        qs::GameObject* obj = runtime.createObject(qs::TypeRegistry::global().of<T>().name());
        T* made = obj->addComponent<T>();
        instance = made;
        return made;
    }

    /// The copy in use, or empty.
    static inline qs::Ref<T> instance;

    /// Set-up when the copy's object is created. A derived class that overrides it must call it first.
    void awake() override {
        if (instance && instance.get() != static_cast<T*>(this)) {
            gameObject().runtime().destroy(&gameObject());
            return;
        }
        instance = static_cast<T*>(this);
    }
};
