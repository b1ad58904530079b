#pragma once
// A behaviour that writes every lifecycle call it receives into a shared journal.

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "core/Runtime.h"

#include <string>
#include <vector>

namespace qs::test {

inline std::vector<std::string>& journal() {
    static std::vector<std::string> lines;
    return lines;
}

class Recorder : public Behaviour {
public:
    std::string label;
    int hits = 0;

    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("late"); }
    void onDestroy() override { note("destroy"); }
    void hit() {
        ++hits;
        note("hit");
    }
    void note(const std::string& what) { journal().push_back(name() + "." + what); }
    std::string name() const { return label.empty() ? gameObject().name() : label; }

    static void describe(TypeBuilder<Recorder>& t) {
        t.field("label", &Recorder::label).field("hits", &Recorder::hits).operation("hit", &Recorder::hit);
    }
};

/// Makes an object with a recorder on it.
inline Recorder* recorded(Runtime& rt, const std::string& name, Transform* parent = nullptr) {
    return rt.createObject(name, parent)->addComponent<Recorder>();
}

/// The journal since the last call, then cleared.
inline std::vector<std::string> takeJournal() {
    std::vector<std::string> out;
    out.swap(journal());
    return out;
}

} // namespace qs::test
