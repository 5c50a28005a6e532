/*
 * Runs one carrier's fire from ignition to burn-out. StartFire sets the end time and the target
 * emission and starts Spread, which lights neighbours once after a delay; Update then eases the
 * emission towards its target and calls BurnOut when the time is up. A Flaming carrier keeps fire
 * set after that, an ordinary one is switched off, and DefaultBlock brings both back to their
 * start state.
 */
#include "game/construction/Burning.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/ParticleSystem.h"
#include "game/construction/Building.h"
#include "game/construction/ConnectionPoints.h"
#include "game/construction/ObjectiveReport.h"

namespace game {

using namespace engine;

void Burning::Reflect(Reflector& r) {
    r("ParticleFire", ParticleFire)("fireEmmision", fireEmmision)("fireEmmisionTemp", fireEmmisionTemp)(
        "timerFire", timerFire)("timeTime", timeTime)("fire", fire)("Flaming", Flaming)("halfFire", halfFire)(
        "corectPos", corectPos);
}

void Burning::SetRates(float rate) {
    for (auto& ps : ParticleFire)
        if (ParticleSystem* p = ps.Get()) p->rateOverTime = rate;
}

void Burning::ShowFlames(bool show) {
    if (ParticleFire.empty() || !ParticleFire[0]) return;
    Transform* parent = ParticleFire[0]->transform()->parent();
    if (parent) parent->gameObject()->SetActive(show);
}

void Burning::Update() {
    timeTime = static_cast<float>(Time::time);
    if (fireEmmisionTemp != fireEmmision) {
        // At 2 per second, an ordinary fire climbing from 0 to its rate of 5 gets there after 2.5
        // of its 5 seconds.
        fireEmmisionTemp = Mathf::MoveTowards(fireEmmisionTemp, fireEmmision, kEmissionRise * Time::deltaTime);
        SetRates(fireEmmisionTemp);
    }
    if (fire && timerFire <= timeTime) BurnOut();
}

void Burning::BurnOut() {
    if (Flaming) {
        // Stays lit-but-hidden until its reset, so it cannot be lit again.
        ShowFlames(false);
        return;
    }
    // Soldiers, walls and birds take their own damage here once they exist; anything else burns away.
    fire = false;
    fireEmmision = 0;
    ShowFlames(false);
    if (!GetComponent<ConnectionPoints>()) ReportObjective();
    gameObject()->SetActive(false);
}

void Burning::StartFire() {
    // Fire belongs to play: a prop settling against a brazier while the player builds lights nothing.
    if (Building* building = Building::scr.Get(); !building || !building->GetPlayGame()) return;
    // A second ignition neither extends the timer nor starts another Spread, so two neighbours
    // lighting each other do not keep the fire going.
    if (fire) return;
    timeTime = static_cast<float>(Time::time);
    ShowFlames(true);
    fire = true;
    fireEmmision = Flaming ? 20.0f : 5.0f;
    timerFire = timeTime + (Flaming ? kFlamingBurnTime : kBurnTime);
    StartRoutine(Spread());
}

Routine Burning::Spread() {
    co_await Wait(kSpreadDelay);
    if (!fire) co_return;
    Transform* centre = corectPos ? corectPos.Get() : transform();
    for (Collider* c : Physics::OverlapBox(centre->position(), halfFire, transform()->rotation())) {
        if (!c) continue;
        if (auto* other = c->gameObject()->GetComponent<Burning>(); other && other != this) other->StartFire();
    }
}

void Burning::OnCollisionEnter(const Collision& c) {
    if (!fire && Flaming) StartFire();
    // A burnt-out Flaming carrier still has fire set, so the expired timer is what keeps it from
    // lighting whatever touches it.
    if (!fire || timerFire <= timeTime || !c.transform) return;
    if (auto* other = c.transform->GetComponent<Burning>(); other && other != this) other->StartFire();
}

void Burning::DefaultBlock() {
    // A Spread still waiting out its delay must not carry over into a fire lit after the reset.
    StopAllRoutines();
    if (!Flaming) gameObject()->SetActive(true);
    fire = false;
    fireEmmision = fireEmmisionTemp = 0;
    timerFire = 0;
    objectiveSent_ = false;
    SetRates(Flaming ? kIdleFlame : 0.0f);
    ShowFlames(Flaming);
}

void Burning::ReportObjective() {
    if (objectiveSent_) return;
    // Cleared only by DefaultBlock, so a prop that burns out again before a reset sends nothing
    // more.
    objectiveSent_ = true;
    ObjectiveReport::Send(gameObject());
}

}  // namespace game
