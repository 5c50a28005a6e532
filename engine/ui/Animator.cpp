/*
 * Plays keyframed states on an object and its children. Play restores the interrupted state's
 * offsets, switches state, captures the starting transforms and applies the first sample. Update
 * then advances the time and calls Evaluate, which samples the tracks and writes the results to
 * their targets. Position, anchored position and rotation are added to the captured bases, while
 * scale and colour are written as they are. bases_ runs parallel to the current state's tracks, so
 * it must be rebuilt whenever the state changes.
 */
#include "engine/ui/Animator.h"

#include <algorithm>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Expects keys in ascending time and holds the end values outside their range. With keys at 0 s
// and 2 s, t = 0.5 blends 25% of the way. Two keys at the same time make a jump.
Vec4 Sample(const std::vector<Animator::Key>& keys, float t) {
    if (keys.empty()) return {0, 0, 0, 0};
    if (t <= keys.front().time) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const auto& a = keys[i - 1];
            const auto& b = keys[i];
            float span = b.time - a.time;
            float u = span > 0 ? (t - a.time) / span : 1.0f;
            return glm::mix(a.value, b.value, u);
        }
    }
    return keys.back().value;
}
Transform* TargetOf(Transform* self, const std::string& path) { return path.empty() ? self : self->Find(path); }
}  // namespace

float Animator::State::length() const {
    // The longest track sets the length; a state without keys has length 0.
    float len = 0;
    for (auto& t : tracks)
        for (auto& k : t.keys) len = std::max(len, k.time);
    return len;
}

const Animator::State* Animator::Find(const std::string& name) const {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

bool Animator::HasState(const std::string& state) const { return Find(state) != nullptr; }

void Animator::Start() {
    // A state already started by code before this point is not replaced by the default.
    if (!defaultState.empty() && !playing_) Play(defaultState);
}

void Animator::OnDisable() {
    // Must run before playing_ is cleared, because RestoreOffsets does nothing once the animator
    // has stopped.
    RestoreOffsets();
    playing_ = false;
}

void Animator::CaptureBase() {
    bases_.clear();
    const State* s = Find(current_);
    if (!s) return;
    for (auto& tr : s->tracks) {
        Base b;
        if (Transform* t = TargetOf(transform(), tr.path)) {
            b.position = t->localPosition();
            b.euler = t->localEulerAngles();
            if (auto* rt = t->gameObject()->GetComponent<RectTransform>()) {
                b.anchored = rt->anchoredPosition();
                b.haveRect = true;
            }
        }
        // Added even when the target is missing, so that indexes keep matching the tracks.
        bases_.push_back(b);
    }
}

// Offsets return to where they started when a state is cut short.
void Animator::RestoreOffsets() {
    const State* s = Find(current_);
    if (!s || !playing_) return;
    for (size_t i = 0; i < s->tracks.size() && i < bases_.size(); ++i) {
        const Track& tr = s->tracks[i];
        Transform* t = TargetOf(transform(), tr.path);
        if (!t) continue;
        // Scale, colour and alpha have no captured base and keep their last animated value.
        if (tr.property == "position") t->SetLocalPosition(bases_[i].position);
        else if (tr.property == "rotation") t->SetLocalEulerAngles(bases_[i].euler);
        else if (tr.property == "anchoredPosition" && bases_[i].haveRect)
            if (auto* rt = t->gameObject()->GetComponent<RectTransform>()) rt->SetAnchoredPosition(bases_[i].anchored);
    }
}

void Animator::Play(const std::string& state) {
    if (!Find(state)) {
        // Shared by all animators, so a repeated request for the same object name and state is
        // logged once.
        static std::set<std::string> reported;
        std::string key = gameObject()->name + "/" + state;
        if (reported.insert(key).second)
            Log::Warning("UI", "animator on '" + gameObject()->name + "' has no state \"" + state + "\"");
        return;
    }
    // Has to precede the change of current_, which it uses to find the old tracks. Without it,
    // replaying a state halfway through a +5 move from 10 would capture 15 as the new base, and
    // the object would drift.
    RestoreOffsets();
    current_ = state;
    time_ = 0;
    playing_ = true;
    CaptureBase();
    Evaluate();
}

void Animator::Evaluate() {
    const State* s = Find(current_);
    if (!s) return;
    for (size_t i = 0; i < s->tracks.size(); ++i) {
        const Track& tr = s->tracks[i];
        Transform* t = TargetOf(transform(), tr.path);
        if (!t || tr.keys.empty()) continue;
        Vec4 v = Sample(tr.keys, time_);
        const Base& b = i < bases_.size() ? bases_[i] : Base{};
        if (tr.property == "scale") {
            t->SetLocalScale({v.x, v.y, v.z});
        } else if (tr.property == "position") {
            t->SetLocalPosition(b.position + Vec3(v));
        } else if (tr.property == "anchoredPosition") {
            if (auto* rt = t->gameObject()->GetComponent<RectTransform>()) rt->SetAnchoredPosition(b.anchored + Vec2(v));
        } else if (tr.property == "rotation") {
            t->SetLocalEulerAngles(b.euler + Vec3(v));
        } else if (tr.property == "color" || tr.property == "alpha") {
            if (auto* g = t->gameObject()->GetComponent<Graphic>()) {
                if (tr.property == "color") g->color = {v.x, v.y, v.z, v.w};
                else g->color.a = v.x;
            }
        }
    }
}

void Animator::Update() {
    if (!playing_) return;
    const State* s = Find(current_);
    // The states list is public and can change during play, so the name is looked up again.
    if (!s) {
        playing_ = false;
        return;
    }
    time_ += Time::deltaTime * speed;
    float len = s->length();
    if (time_ >= len) {
        if (s->loop && len > 0) {
            // Keeps the overshoot: at length 2, a time of 2.25 continues from 0.25. The test for
            // len > 0 avoids a remainder by zero.
            time_ = std::fmod(time_, len);
        } else {
            // Clamped and applied once more, so the last keys are reached exactly however long the
            // frame was.
            time_ = len;
            Evaluate();
            // Cleared before Play so that nothing is restored: a state that moved from 10 to 15
            // hands 15 to the next one as its base.
            playing_ = false;
            if (!s->next.empty() && Find(s->next)) Play(s->next);
            return;
        }
    }
    Evaluate();
}

}  // namespace engine
