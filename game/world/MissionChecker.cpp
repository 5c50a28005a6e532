/*
 * Decides when an objective point counts and passes the event to the game screen. Move and
 * discharge points react to trigger contacts, while destroy and rotate points count only through
 * Report. What a drop zone takes is deactivated and remembered in taken_, and SetActive(false)
 * hands it back for the next run.
 */
#include "game/world/MissionChecker.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/ui/UIgame.h"

namespace game {

using namespace engine;

void MissionChecker::Reflect(Reflector& r) { r("TypePoint", TypePoint)("useMission", useMission)("active", active); }

bool MissionChecker::IsDeliverable(const std::string& name) {
    return name == "Iron_ore" || name == "wood_ore" || name == "sword";
}

void MissionChecker::SetMission() {
    // A point switched off in the level file stays silent, whichever path led here.
    if (!useMission) return;
    if (UIgame* ui = UIgame::scr.Get()) ui->SetBeem();
}

void MissionChecker::ShowMarker(bool visible) {
    if (auto* marker = GetComponent<MeshRenderer>()) marker->SetEnabled(visible);
}

void MissionChecker::SetActive(bool value) {
    active = value;
    ShowMarker(true);
    if (value) return;
    // A delivered object comes back as it was taken, so the level can be played again without reloading.
    for (const Taken& t : taken_) {
        // The object may have been destroyed since it was taken.
        GameObject* go = t.object.Get();
        if (!go) continue;
        if (auto* rb = go->GetComponent<Rigidbody>()) {
            rb->isKinematic = t.wasKinematic;
            rb->SetVelocity(Vec3(0));
            rb->SetAngularVelocity(Vec3(0));
        }
        if (auto* c = go->GetComponent<Collider>()) c->SetEnabled(t.colliderEnabled);
        go->SetActive(true);
    }
    // Without this a second reset would force old states onto objects that were not taken again.
    taken_.clear();
}

void MissionChecker::OnTriggerEnter(Collider* other) {
    if (active || !useMission || !other) return;
    if (TypePoint == typePoint::Rotate || TypePoint == typePoint::Destroy) return;
    GameObject* go = other->gameObject();
    if (TypePoint == typePoint::PointMove) {
        if (go->layer() != kMachineLayer) return;
        SetMission();
        // Closes the point, so driving through it again counts nothing until the reset.
        active = true;
        ShowMarker(false);
        return;
    }
    // A taken object is inactive, so a further contact in the same step, for example from a second
    // collider, does not count it twice.
    if (TypePoint != typePoint::DischargePoint || !IsDeliverable(go->name) || !go->activeInHierarchy()) return;
    SetMission();
    Taken t;
    t.object = go;
    t.colliderEnabled = other->enabled();
    if (auto* rb = go->GetComponent<Rigidbody>()) {
        // The old state is saved before it is overwritten, because the reset restores from this
        // copy.
        t.wasKinematic = rb->isKinematic;
        rb->isKinematic = true;
    }
    other->SetEnabled(false);
    go->SetActive(false);
    taken_.push_back(t);
}

// Does not look at or set `active`, so each matching call counts again; the caller has to report
// an event once.
bool MissionChecker::Report(GameObject* source, ObjectiveEvent event) {
    if (!source) return false;
    auto* checker = source->GetComponent<MissionChecker>();
    if (!checker || !checker->useMission) return false;
    const typePoint wanted = event == ObjectiveEvent::Rotated ? typePoint::Rotate : typePoint::Destroy;
    if (checker->TypePoint != wanted) return false;
    checker->SetMission();
    return true;
}

}  // namespace game
