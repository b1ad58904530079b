#pragma once
// Tells the scene that its object is gone: when the object is removed, every running component in the scene
// whose type has the operation `operation` gets it called with `argument`. The walker generators hear of
// their walkers this way (`ObjDestroyed` with the generator's id).

#include "core/Behaviour.h"

#include <string>

class BroadcastOnDestroy : public qs::Behaviour {
public:
    std::string operation = "ObjDestroyed";
    std::string argument;

    void onDestroy() override;

    static void describe(qs::TypeBuilder<BroadcastOnDestroy>& t);
};
