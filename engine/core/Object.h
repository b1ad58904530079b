#pragma once
// The base of everything that can be referred to by handle: scene objects and components.

#include "core/Handle.h"

namespace qs {

class Object {
public:
    Object() : handle_(objects::add(this)) {}
    virtual ~Object() { objects::remove(handle_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Handle handle() const { return handle_; }

private:
    Handle handle_;
};

template <class T>
Ref<T>::Ref(T* obj) : handle_(obj ? static_cast<const Object*>(obj)->handle() : Handle{}) {}

} // namespace qs
