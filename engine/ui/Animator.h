#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

namespace engine {

// A small animator: named states, each a set of tracks that tween one property of this object or of a child
// (by path) through keyframes. Properties: "scale" (local scale), "position" (offset added to the local
// position the state started from), "anchoredPosition" (the same for UI objects), "rotation" (Euler degrees
// added to the starting local rotation), "color" (the object's Graphic colour), "alpha" (its alpha only).
// A state that does not loop holds its last keys when it ends, then moves on to `next` if that names a state.
class Animator final : public Component {
    RIGSMITH_COMPONENT(Animator)
public:
    struct Key {
        float time = 0;  // seconds from the start of the state
        Vec4 value{0, 0, 0, 0};
        void Reflect(Reflector& r) { r("time", time)("value", value); }
    };
    struct Track {
        std::string path;      // child path from this object ("" = this object)
        std::string property;  // see above
        std::vector<Key> keys;
        void Reflect(Reflector& r) { r("path", path)("property", property)("keys", keys); }
    };
    struct State {
        std::string name;
        bool loop = false;
        std::string next;
        std::vector<Track> tracks;
        void Reflect(Reflector& r) { r("name", name)("loop", loop)("next", next)("tracks", tracks); }
        float length() const;
    };

    std::vector<State> states;
    std::string defaultState;  // played when the object wakes; "" = none
    float speed = 1;

    void Reflect(Reflector& r) override {
        r("states", states)("defaultState", defaultState)("speed", speed);
    }
    void Start() override;
    void Update() override;
    void OnDisable() override;

    // Starts a state from its beginning; an unknown name logs one line and changes nothing.
    void Play(const std::string& state);
    bool HasState(const std::string& state) const;
    const std::string& currentState() const { return current_; }
    bool isPlaying() const { return playing_; }
    float stateTime() const { return time_; }
    // Applies the current state at its current time (the frame's update does this).
    void Evaluate();

private:
    struct Base {
        Vec3 position{0}, euler{0};
        Vec2 anchored{0, 0};
        bool haveRect = false;
    };
    const State* Find(const std::string& name) const;
    void CaptureBase();
    void RestoreOffsets();
    std::string current_;
    float time_ = 0;
    bool playing_ = false;
    std::vector<Base> bases_;  // one per track of the current state
};

}  // namespace engine
