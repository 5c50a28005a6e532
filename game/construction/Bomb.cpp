/*
 * Lets an object explode once per play and puts it back afterwards. Hits and requests raise the
 * expl flag, which FixedUpdate turns into a call to ExplosionBomb; a moved mine calls it directly.
 * The blast hides the object, shows the effect, then pushes, lights and sets off what lies in its
 * radius. DefaultBomb reverses this with the pose stored by Start and the renderers kept in
 * hidden_, so Start must have run before it.
 */
#include "game/construction/Bomb.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/construction/Building.h"
#include "game/construction/Burning.h"
#include "game/construction/ConnectionPoints.h"
#include "game/construction/ObjectiveReport.h"
#include "game/construction/Renderers.h"
#include "game/construction/EditorScreenApi.h"

namespace game {

using namespace engine;

void Bomb::Reflect(Reflector& r) {
    r("Explosion", Explosion)("ExplosionPower", ExplosionPower)("radiusForce", radiusForce)(
        "touchExplosion", touchExplosion)("expl", expl)("fire", fire)("startPos", startPos)("startRot", startRot)(
        "myTransform", myTransform)("sndBomb", sndBomb);
}

void Bomb::Start() {
    myTransform = transform();
    startPos = transform()->position();
    startRot = transform()->eulerAngles();
}

void Bomb::SetExpl(bool value) {
    expl = value;
    if (value) requestStep_ = Time::fixedStepCount;
}

void Bomb::FixedUpdate() {
    // A request made in step 100 fails this test for the rest of step 100 and passes in step 101.
    if (expl && Time::fixedStepCount > requestStep_) ExplosionBomb();
    if (touchExplosion && Distance(transform()->position(), startPos) > kTouchDistance) ExplosionBomb();
}

void Bomb::OnCollisionEnter(const Collision& c) {
    // Mines react to distance alone, and a bomb already set off by a hit does not restart its
    // request.
    if (fire || touchExplosion) return;
    if (Magnitude(c.impulse) > kHardHit) {
        SetExpl(true);
        fire = true;
    }
}

namespace {
template <class T>
T* OnColliderOrBody(Collider* c) {
    // The collider's own object is asked first, then the object of its body, since a collider may
    // sit on a child.
    if (T* t = c->gameObject()->GetComponent<T>()) return t;
    Rigidbody* rb = c->attachedRigidbody();
    return rb ? rb->gameObject()->GetComponent<T>() : nullptr;
}
}  // namespace

void Bomb::ExplosionBomb() {
    Building* building = Building::scr.Get();
    if (!building || !building->GetPlayGame()) return;
    GameObject* effect = Explosion.Get();
    // An effect that is already showing counts as gone off, even when exploded_ is not set.
    if (exploded_ || (effect && effect->activeSelf())) return;
    // Set before the blast reaches others, so a request coming back from a neighbour cannot start
    // it twice.
    exploded_ = true;
    expl = false;

    const Vec3 centre = transform()->position();
    if (auto* rb = GetComponent<Rigidbody>()) {
        // A kinematic body still jointed to the machine would hold the whole machine in the air.
        if (auto* block = GetComponent<ConnectionPoints>()) block->DetachFromMachine();
        rb->isKinematic = true;
    }
    HideRenderers(gameObject(), effect, hidden_);
    SetOwnColliders(gameObject(), false);
    if (effect) effect->SetActive(true);
    if (EditorScreenApi* ui = EditorScreenApi::scr.Get()) ui->SndActionPlay(sndBomb);

    for (Collider* c : Physics::OverlapSphere(centre, static_cast<float>(radiusForce))) {
        if (!c || c->gameObject() == gameObject()) continue;
        // Walls that break apart join here with the destructible map objects.
        if (Bomb* other = OnColliderOrBody<Bomb>(c); other && other != this) other->SetExpl(true);
        if (Rigidbody* body = c->attachedRigidbody()) {
            if (auto* burning = body->gameObject()->GetComponent<Burning>()) burning->StartFire();
            body->AddExplosionForce(static_cast<float>(ExplosionPower), centre, static_cast<float>(radiusForce), 0.0f,
                                    ForceMode::Impulse);
        }
    }
    // A bomb block of the machine is the player's own: only map bombs are objectives.
    if (!GetComponent<ConnectionPoints>()) ReportObjective();
}

void Bomb::ReportObjective() {
    // The flag is raised before sending and lowered by DefaultBomb, so the next play can report
    // again.
    if (objectiveSent_) return;
    objectiveSent_ = true;
    ObjectiveReport::Send(gameObject());
}

void Bomb::DefaultBomb() {
    auto* rb = GetComponent<Rigidbody>();
    if (rb) rb->Sleep();
    transform()->SetPosition(startPos);
    transform()->SetEulerAngles(startRot);
    expl = false;
    fire = false;
    exploded_ = false;
    objectiveSent_ = false;
    // Must be switched off, because ExplosionBomb refuses to run while the effect is active.
    if (GameObject* effect = Explosion.Get()) effect->SetActive(false);
    ShowRenderers(hidden_);
    SetOwnColliders(gameObject(), true);
    // A bomb that is not a mine stays fixed after a reset; one that is a machine block is released
    // by the building at the next play.
    if (rb) rb->isKinematic = !touchExplosion;
}

}  // namespace game
