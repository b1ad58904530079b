#pragma once
// The progress holder: created in the first scene, it survives every scene load and holds the live progress
// record. Every screen reads and changes `SingltonClass::Instance->data` in place.

#include "state/GameData.h"

#include "core/Behaviour.h"

class SingltonClass : public qs::Behaviour {
public:
    /// The first holder created; kept for the rest of the run. A later holder never replaces it.
    static inline qs::Ref<SingltonClass> Instance;

    /// The live record (of `Instance`; a later holder's record is read by no screen).
    GameData data;

    /// Becomes `Instance` if there is none, then loads the saved record, creating the file with the defaults
    /// when there is none. A damaged file leaves the defaults in place, and the next save replaces it.
    void awake() override;

    static void describe(qs::TypeBuilder<SingltonClass>& t) { t.field("data", &SingltonClass::data); }
};
