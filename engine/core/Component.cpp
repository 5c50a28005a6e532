/*
 * Implements the parts of a component that need its owner or the runtime. Without an owner, the
 * transform is null, the name is empty and the component counts as inactive.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
    static const std::string empty;
    return gameObject_ ? gameObject_->name : empty;
}

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    // Set before the runtime is told, so isActiveAndEnabled already gives the new answer during
    // that call.
    enabled_ = value;
    Runtime::Get().OnEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine r) {
    if (!gameObject_ || !gameObject_->activeInHierarchy()) return {};  // an inactive object runs no routines
    // Filed under this component's id, which StopAllRoutines uses to find it.
    return RoutineScheduler::Get().Start(std::move(r), GetId());
}
void Component::StopRoutine(RoutineHandle h) { RoutineScheduler::Get().Stop(h); }
void Component::StopAllRoutines() { RoutineScheduler::Get().StopAll(GetId()); }

}  // namespace engine
