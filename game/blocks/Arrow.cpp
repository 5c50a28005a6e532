#include "game/blocks/Arrow.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/construction/Bomb.h"
#include "game/construction/ConnectionPoints.h"

namespace game {

using namespace engine;

void Arrow::Reflect(Reflector& r) { r("shot", shot)("myTransform", myTransform)("myRigidbody", myRigidbody); }

void Arrow::Awake() {
    myTransform = transform();
    myRigidbody = GetComponent<Rigidbody>();
}

void Arrow::FixedUpdate() {
    Rigidbody* rb = myRigidbody.Get();
    Transform* t = transform();
    if (shot || !rb) return;
    const Vec3 v = rb->velocity();
    const float speed = Magnitude(v);
    if (speed <= 0) return;
    t->SetRotation(LookRotation(v));
    const Vec3 forward = t->forward();

    // The look-ahead reaches as far as the coming step carries the bolt, so a fast bolt cannot pass a wall
    // between two looks. Trigger volumes (objective points) are no target.
    const float reach = std::max(kLookLength, speed * Time::fixedDeltaTime);
    RaycastHit hit;
    if (!Physics::Raycast(t->position() + forward * kLookFrom, forward, hit, reach, Physics::kAllLayers, false)) return;

    if (auto* c = GetComponent<Collider>()) c->SetEnabled(false);
    shot = true;
    rb->isKinematic = true;
    // As deep as a slow bolt would go, however far ahead the hit was.
    t->SetPosition(t->position() + forward * std::max(kStickDepth, hit.distance));

    // The box lies along the bolt, whichever way it flies.
    const auto touched = Physics::OverlapBox(t->position() + forward, {0.1f, 0.1f, 0.65f}, t->rotation(),
                                             Physics::kAllLayers, false);
    if (touched.empty()) return;
    // The box can reach past what the bolt struck into what lies behind it; the struck collider goes first.
    Collider* first = std::find(touched.begin(), touched.end(), hit.collider) != touched.end() ? hit.collider
                                                                                                 : touched[0];
    if (!first) return;
    Rigidbody* body = first->attachedRigidbody();
    Bomb* bomb = first->gameObject()->GetComponent<Bomb>();
    if (!bomb && body) bomb = body->gameObject()->GetComponent<Bomb>();
    if (bomb) {
        bomb->SetExpl(true);
        gameObject()->SetActive(false);
        return;
    }
    ConnectionPoints* block = first->gameObject()->GetComponent<ConnectionPoints>();
    if (!block && body) block = body->gameObject()->GetComponent<ConnectionPoints>();
    if (block) {
        t->SetParent(first->transform(), true);
        block->DamageBlock(1);
    }
    // Soldiers and birds take their hit here once they exist; anything else just holds the bolt.
}

}  // namespace game
