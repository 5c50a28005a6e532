/*
 * Runs ground attackers that walk and strike, turrets that turn and shoot, and birds that fly
 * until something touches them. They act only while PlayingBuilding returns a building, whose
 * listBlocks supplies the targets, the first block being the core. A defeated attacker or bird
 * lets ScatteredParts turn its pieces into loose bodies and reports Destroyed to MissionChecker; a
 * turret breaks through the Beam on its own object. Start records rest poses once, and the Default
 * methods rely on them to undo the scattering for another play.
 */
#include "game/world/Enemies.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/resources/Resources.h"
#include "game/construction/Bomb.h"
#include "game/construction/Building.h"
#include "game/construction/Burning.h"
#include "game/construction/ConnectionPoints.h"
#include "game/construction/EditorScreenApi.h"
#include "game/world/Beam.h"
#include "game/world/MissionChecker.h"

namespace game {

using namespace engine;

namespace {
constexpr float kBoltLife = 10;  // seconds

// Null stands for both no building and a building that is not in play, so callers need a single
// test.
Building* PlayingBuilding() {
    Building* b = Building::scr.Get();
    return b && b->GetPlayGame() ? b : nullptr;
}

// The core is the block at the front of the list, so the order of listBlocks matters. An empty
// list or a lost first block gives null, and callers then wait.
Transform* CoreOf(Building* b) {
    if (!b || b->listBlocks.empty()) return nullptr;
    ConnectionPoints* core = b->listBlocks.front().Get();
    return core ? core->transform() : nullptr;
}

// Heading in degrees around the vertical axis: 0 along +z and 90 along +x. The height difference
// plays no part.
float YawOf(const Vec3& d) { return std::atan2(d.x, d.z) * Mathf::Rad2Deg; }

// Folds an angle from 0 to 360 into its distance from upright: 350 and 10 both give 10, and 180
// gives 180.
float Tilt(float a) { return 180.0f - std::fabs(a - 180.0f); }

void PlaySound(const AudioClipPtr& clip) {
    if (EditorScreenApi* ui = EditorScreenApi::scr.Get(); ui && clip) ui->SndActionPlay(clip);
}

void PlayDamage() {
    if (EditorScreenApi* ui = EditorScreenApi::scr.Get()) ui->SndPlay(TypeSnd::DamageBlock);
}

// Launches a copy of the named bullet from the muzzle, along its forward direction. A missing
// template or muzzle means no shot and a null result. The shot is set to be removed after
// kBoltLife, so misses do not pile up.
GameObject* Fire(const char* bullet, Transform* muzzle, float impulse) {
    GameObject* templ = Resources::Load(std::string("Bullets/") + bullet);
    if (!templ || !muzzle) return nullptr;
    GameObject* shot = Instantiate(templ, muzzle->position(), muzzle->rotation());
    if (auto* rb = shot->GetComponent<Rigidbody>()) rb->AddForce(muzzle->forward() * impulse, ForceMode::Impulse);
    Destroy(shot, kBoltLife);
    return shot;
}
}  // namespace

// Turns an amount meant for one frame at 60 frames a second into the amount for this frame. A
// value of 2 stays 2 at 60 frames and becomes 4 at 30, so speeds do not depend on the frame rate.
float PerFrame(float amountAt60) { return amountAt60 * Time::deltaTime * 60.0f; }

// ---------------------------------------------------------------------------------------------------------------

void ScatteredParts::Record(Transform* parent) {
    // Cleared first so entry i always belongs to child i. Restore relies on that, so the children
    // must keep their order between the two calls.
    listBlockPos.clear();
    listBlockRot.clear();
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        listBlockPos.push_back(parent->GetChild(i)->localPosition());
        listBlockRot.push_back(parent->GetChild(i)->localEulerAngles());
    }
}

// Gives each part a body and a push of its own. Parts that already have a body are passed over and
// stay out of listRig, so Restore cannot remove a body that belongs to the object. With activeOnly
// set, parts switched off in the scene stay as they are.
void ScatteredParts::Scatter(Transform* parent, float drag, bool activeOnly) {
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        GameObject* part = parent->GetChild(i)->gameObject();
        if (part->GetComponent<Rigidbody>() || (activeOnly && !part->activeSelf())) continue;
        // A part without a shape of its own would fall through the ground.
        if (!part->GetComponent<Collider>()) {
            auto* box = part->AddComponent<BoxCollider>();
            if (auto* mesh = part->GetComponent<MeshFilter>()) box->size = mesh->size;
            // Remembered so that Restore removes the added shapes and leaves the parts' own
            // colliders in place.
            addedColliders.emplace_back(box);
        }
        auto* rb = part->AddComponent<Rigidbody>();
        rb->mass = 0.3f;
        rb->drag = drag;
        rb->angularDrag = drag;
        // Multiplying by the mass cancels it out of the impulse: whatever the mass, the part gains
        // a speed between 2 and 10.
        rb->AddForce(part->transform()->forward() * Random::Range(2.0f, 10.0f) * rb->mass, ForceMode::Impulse);
        listRig.emplace_back(rb);
    }
}

// Removes only what Scatter added, skipping anything already gone, and then puts the parts back.
// It can be called when nothing was scattered: the lists are empty and the poses are simply
// written again.
void ScatteredParts::Restore(Transform* parent) {
    for (auto& rb : listRig)
        if (rb) engine::Destroy(rb.Get());
    for (auto& c : addedColliders)
        if (c) engine::Destroy(c.Get());
    listRig.clear();
    addedColliders.clear();
    // Stops at the number of recorded poses, so a child added after Record keeps its place.
    for (int i = 0; parent && i < parent->childCount() && i < static_cast<int>(listBlockPos.size()); ++i) {
        parent->GetChild(i)->SetLocalPosition(listBlockPos[i]);
        parent->GetChild(i)->SetLocalEulerAngles(listBlockRot[i]);
    }
}

// ---------------------------------------------------------------------------------------------------------------

void InfantryAI::Reflect(Reflector& r) {
    r("typeAI", typeAI)("distAttack", distAttack)("distFollow", distFollow)("moveSpeed", moveSpeed)(
        "fireRate", fireRate)("fireRateTemp", fireRateTemp)("powerRot", powerRot)("timerResp", timerResp)(
        "rotYGunRotate", rotYGunRotate)("timerSearchTarget", timerSearchTarget)("timeTime", timeTime)(
        "forwardAngle", forwardAngle)("damageTaken", damageTaken)("timerDamage", timerDamage)(
        "distToTarget", distToTarget)("strength", strength)("strengthTemp", strengthTemp)("dontBalance", dontBalance)(
        "NoMove", NoMove)("fire", fire)("dest", dest)("wheel", wheel)("pointSpawnBullet", pointSpawnBullet)(
        "objFragments", objFragments)("weapon", weapon)("target", target)("coreBlock", coreBlock)("rotDef", rotDef)(
        "lastPos", lastPos)("sndWorkBlock", sndWorkBlock);
}

// Default calls this too. The guard keeps a later call from recording scattered parts or a swung
// weapon as the rest pose.
void InfantryAI::Start() {
    if (started_) return;
    started_ = true;
    parts_.Record(objFragments.Get());
    if (Transform* w = weapon.Get()) weaponRest_ = w->localEulerAngles();
    strengthTemp = strength;
    timerSearchTarget = static_cast<float>(Time::time) + kSearchPeriod;
    coreBlock = CoreOf(Building::scr.Get());
    // Turning starts from the heading the object was placed with, so it does not snap round when a
    // target first appears.
    rotYGunRotate = transform()->eulerAngles().y;
    lastPos = transform()->position();
    fire = true;
}

Bomb* InfantryAI::bomb() const { return GetComponentInChildren<Bomb>(true); }

// Pitch and roll alone decide; the heading does not matter.
bool InfantryAI::IsFallen() const {
    const Vec3 e = transform()->eulerAngles();
    return Tilt(e.x) > kFallenTilt || Tilt(e.z) > kFallenTilt;
}

// Applies stored damage, then moves, looks for a target and attacks. Move has to come before
// Attack, which uses the distance and the fire flag Move works out.
void InfantryAI::Update() {
    timeTime = static_cast<float>(Time::time);
    Building* building = PlayingBuilding();
    // The machine is built anew for every play: its core is looked up again.
    if (building && (!coreBlock || !coreBlock->gameObject()->activeInHierarchy())) coreBlock = CoreOf(building);
    if (!coreBlock || !building || dest) {
        fireRateTemp = timeTime + 3;  // the first attack comes no sooner than 3 s into play
        playing_ = false;
        return;
    }
    // Counted from the first frame of play itself, not from the last frame before it.
    if (!playing_) fireRateTemp = timeTime + 3;
    playing_ = true;
    // Default leaves the body kinematic so nothing drifts between plays; the first frame of play
    // frees it.
    if (auto* rb = GetComponent<Rigidbody>(); rb && rb->isKinematic) rb->isKinematic = false;
    // Impulses add up here and only whole points are applied: 2.7 costs 2 strength and leaves 0.7
    // for later hits. A total of exactly 1 waits for more.
    if (damageTaken > 1) {
        const int whole = static_cast<int>(damageTaken);
        damageTaken -= static_cast<float>(whole);
        DamageBlock(whole);
        // That damage may have been the last, and a defeated attacker must not move or strike in
        // the same frame.
        if (dest) return;
    }
    Move();
    SearchTarget();
    Attack();
    if (Transform* w = weapon.Get()) {
        // Plays one swing as the timer runs down to 0: half a sine wave that reaches 80 degrees at
        // 0.175 seconds and ends at rest. Each frame starts from weaponRest_, so no error builds
        // up.
        swing_ = std::max(0.0f, swing_ - Time::deltaTime);
        Vec3 e = weaponRest_;
        e.x -= std::sin(swing_ / 0.35f * Mathf::PI) * 80.0f;
        w->SetLocalEulerAngles(e);
    }
}

void InfantryAI::Move() {
    Transform* t = transform();
    const bool fallen = IsFallen();
    if (!fallen) {
        // Standing upright refills the time. After 5 seconds on its side the righting speed goes
        // from 1 to 4 degrees a frame at 60 frames a second, so a stuck one gets up.
        timerResp = 5;
        powerRot = 1;
    } else {
        timerResp -= Time::deltaTime;
        if (timerResp <= 0) powerRot = 4;
    }
    if (!dontBalance) {
        // The goal keeps the present heading and drops pitch and roll, so balancing never turns
        // the attacker to another side.
        rotDef = Euler(0, t->eulerAngles().y, 0);
        t->SetRotation(RotateTowards(t->rotation(), rotDef, PerFrame(powerRot)));
    }
    Transform* aim = target.Get();
    // A fallen attacker still rights itself above, but it neither turns to the target nor walks.
    if (!aim || fallen) return;
    const Vec3 to = aim->position() - t->position();
    distToTarget = Magnitude(to);
    // The heading is kept in its own field and not read back from the body, so a knock does not
    // change where the turn continues from.
    rotYGunRotate = Mathf::MoveTowardsAngle(rotYGunRotate, YawOf(to), PerFrame(kTurnPerFrame));
    Vec3 e = t->eulerAngles();
    e.y = rotYGunRotate;
    t->SetEulerAngles(e);
    // Leaves before fire is worked out, so a standing attacker keeps the true from Start and is
    // not held back by distAttack.
    if (NoMove) return;
    // Inside distAttack it attacks and steps backwards, outside it walks forward. With a
    // distAttack of 10 it advances at 12 and retreats at 9, and so hovers around that range.
    fire = distToTarget < distAttack;
    Vec3 step = t->forward() * (moveSpeed * PerFrame(kStepPerFrame) * (fire ? -1.0f : 1.0f));
    // The height is left to the physics, or a tilted body would walk into the air or the ground.
    step.y = 0;
    t->SetPosition(t->position() + step);
    // Measures the distance really covered, as the old position seen from the new one. Moving 0.1
    // ahead gives -0.1, which turns the wheels by 4 degrees; rolling backwards turns them the
    // other way.
    const float z = t->InverseTransformPoint(lastPos).z;
    lastPos = t->position();
    forwardAngle += z * 10 * -4;
    for (size_t i = 0; i < wheel.size(); ++i)
        if (Transform* w = wheel[i].Get()) w->SetLocalEulerAngles(Vec3(forwardAngle, 0, i == 0 ? 0.0f : 180.0f));
}

// Goes through all the blocks, so it runs once per kSearchPeriod and the target stands in between.
// The distance to the core decides whether there is a target at all; after that the nearest usable
// block is taken.
void InfantryAI::SearchTarget() {
    if (timeTime < timerSearchTarget) return;
    timerSearchTarget = timeTime + kSearchPeriod;
    Building* building = Building::scr.Get();
    Transform* core = coreBlock.Get();
    if (!building || !core || Distance(core->position(), transform()->position()) >= distFollow) {
        target = nullptr;
        return;
    }
    // Starting from the core means there is still a target when no block passes the checks below.
    Transform* best = core;
    float bestDist = 1e30f;
    const Vec3 here = transform()->position();
    for (auto& ref : building->listBlocks) {
        ConnectionPoints* b = ref.Get();
        // A block shot off or broken away this play is gone or spent: it is no target.
        if (!b || !b->gameObject()->activeInHierarchy() || b->Health <= 0) continue;
        const float d = Distance(b->transform()->position(), here);
        if (d < bestDist) {
            bestDist = d;
            best = b->transform();
        }
    }
    target = best;
}

// Every kind waits for fireRateTemp and sets it again when it strikes, so fireRate is the pause
// between attacks.
void InfantryAI::Attack() {
    Transform* aim = target.Get();
    if (!aim || IsFallen()) return;
    const float d = distToTarget;
    switch (typeAI) {
        case TypeAI::Crossbow: {
            Transform* muzzle = pointSpawnBullet.Get();
            // The muzzle object shows when the bow is ready and disappears with the shot, even if
            // the target is still out of reach.
            if (muzzle && timeTime > fireRateTemp) muzzle->gameObject()->SetActive(true);
            if (fire && timeTime > fireRateTemp) {
                fireRateTemp = timeTime + fireRate;
                if (!sndWorkBlock.empty()) PlaySound(sndWorkBlock[0]);
                if (muzzle) muzzle->gameObject()->SetActive(false);
                // Farther targets get a stronger shot: at distance 20 with distAttack 10 it is 19
                // + 0.45 = 19.45. The inner limit keeps the division finite when the distance is
                // 0.
                const float power = std::clamp(d * 0.95f + 0.9f / std::max(d / distAttack, 1e-3f), 1.0f, 500.0f);
                Fire("crossbowBolt", muzzle, power);
                swing_ = 0.2f;
            }
            break;
        }
        case TypeAI::Cannon:
            if (fire && timeTime > fireRateTemp) {
                fireRateTemp = timeTime + fireRate;
                if (!sndWorkBlock.empty()) PlaySound(sndWorkBlock[0]);
                // The impulse is the same at every distance, unlike the crossbow's.
                Fire("cannonball", pointSpawnBullet.Get(), 120);
                swing_ = 0.35f;
            }
            break;
        case TypeAI::Sword:
            // Beyond twice the reach the timer is pushed on every frame, so the first blow falls
            // no sooner than fireRate after coming closer. With distAttack 2 the wait begins at 4.
            if (d > 2 * distAttack) fireRateTemp = timeTime + fireRate;
            if (timeTime > fireRateTemp && fire) {
                if (!sndWorkBlock.empty()) PlaySound(sndWorkBlock[0]);
                swing_ = 0.35f;
                fireRateTemp = timeTime + fireRate;
                if (auto* block = aim->gameObject()->GetComponent<ConnectionPoints>()) block->DamageBlock(1);
            }
            break;
        case TypeAI::Bomb:
            if (d > 2 * distAttack) fireRateTemp = timeTime + fireRate;
            if (d > 0 && timeTime > fireRateTemp && fire) {
                // The carrier goes down with its bomb. The 999 is meant to exceed its strength,
                // and once dest is set Update stops before Attack, so it goes off once per play.
                DamageBlock(999);
                if (!sndWorkBlock.empty()) PlaySound(sndWorkBlock[0]);
                fireRateTemp = timeTime + fireRate;
                if (Bomb* b = bomb()) b->SetExpl(true);
            }
            break;
    }
}

// Only stores the hit, and Update turns it into damage. After a counted hit the next second is
// ignored, so one tumbling contact does not count many times. Impulses under 1 are dropped and do
// not start that second.
void InfantryAI::OnCollisionEnter(const Collision& c) {
    if (dest || (c.gameObject && c.gameObject->layer() == Beam::kPulledLayer)) return;
    const float now = static_cast<float>(Time::time);
    if (now < timerDamage) return;
    const float hit = Magnitude(c.impulse);
    if (hit < 1) return;
    timerDamage = now + 1;
    damageTaken += hit;
}

// Does nothing out of play or after defeat, so the parts scatter and the objective is reported
// once. The damage sound plays for each accepted hit, the last one included.
void InfantryAI::DamageBlock(int damage) {
    if (dest || !PlayingBuilding()) return;
    strengthTemp -= damage;
    PlayDamage();
    if (strengthTemp > 0) return;
    dest = true;
    if (sndWorkBlock.size() > 1) PlaySound(sndWorkBlock[1]);
    if (auto* rb = GetComponent<Rigidbody>()) {
        rb->Sleep();
        // With its collider about to go off, a free body would drop out of the world while the
        // parts lie about.
        rb->isKinematic = true;
    }
    // Its parts fall away with shapes of their own; the body's box would stay behind as an invisible wall.
    if (auto* body = GetComponent<Collider>()) body->SetEnabled(false);
    parts_.Scatter(objFragments.Get(), 0.5f, false);
    StartRoutine(Deactivate());
    MissionChecker::Report(gameObject(), ObjectiveEvent::Destroyed);
}

Routine InfantryAI::Deactivate() {
    co_await Wait(Random::Range(5.0f, 15.0f));
    if (dest) gameObject()->SetActive(false);
}

// Start comes first so that the rest poses exist even if the reset arrives before the first frame.
// Stopping the routines drops a waiting Deactivate, which could switch the restored attacker off.
void InfantryAI::Default() {
    Start();
    StopAllRoutines();
    strengthTemp = strength;
    gameObject()->SetActive(true);
    target = nullptr;
    damageTaken = 0;
    if (auto* rb = GetComponent<Rigidbody>()) {
        // Held still until play begins; Update makes it free again.
        rb->isKinematic = true;
        rb->SetVelocity(Vec3(0));
        rb->SetAngularVelocity(Vec3(0));
    }
    if (auto* body = GetComponent<Collider>()) body->SetEnabled(true);
    if (auto* b = FindNamed(gameObject(), kBurning)) b->DefaultBlock();
    if (Bomb* b = bomb()) b->DefaultBomb();
    parts_.Restore(objFragments.Get());
    swing_ = 0;
    if (Transform* w = weapon.Get()) w->SetLocalEulerAngles(weaponRest_);
    dest = false;
}

// ---------------------------------------------------------------------------------------------------------------

void TowerDefense::Reflect(Reflector& r) {
    r("pointSpawnBullet", pointSpawnBullet)("rotObject", rotObject)("target", target)("coreBlock", coreBlock)(
        "fireRate", fireRate)("fireRateTemp", fireRateTemp)("timerSearchTarget", timerSearchTarget)(
        "rotYGunRotate", rotYGunRotate)("timeTime", timeTime);
}

// As with the attackers, one run only. The first target search comes 3 seconds later, and turning
// starts from the head's present heading.
void TowerDefense::Start() {
    if (started_) return;
    started_ = true;
    timerSearchTarget = static_cast<float>(Time::time) + 3;
    coreBlock = CoreOf(Building::scr.Get());
    if (Transform* r = rotObject.Get()) rotYGunRotate = r->eulerAngles().y;
}

engine::Collider* TowerDefense::Support() const { return support_.Get(); }

int TowerDefense::PickIndex(int count) { return count <= 1 ? 0 : Random::Range(0, count - 1); }

void TowerDefense::Update() {
    timeTime = static_cast<float>(Time::time);
    Building* building = PlayingBuilding();
    if (building && (!coreBlock || !coreBlock->gameObject()->activeInHierarchy())) coreBlock = CoreOf(building);
    auto* own = GetComponent<Collider>();
    if (building && !supportSought_) {
        // Looked for once, on the first frame of play, and kept for later plays. Only a collider
        // whose object has a Beam counts, which is what leaves the ground out.
        supportSought_ = true;
        // A thin slab under the base: the wall or tower the turret was set on, never the ground.
        const Vec3 base = transform()->position();
        for (Collider* c : Physics::OverlapBox(base - Vec3(0, 0.05f, 0), Vec3(0.4f, 0.1f, 0.4f), transform()->rotation(),
                                               Physics::kAllLayers, false))
            if (c && c != own && c->gameObject()->GetComponent<Beam>()) {
                support_ = c;
                break;
            }
    }
    // Its wall broke under it: the turret comes down with it (its own breaking switches its collider off).
    if (Collider* under = support_.Get(); building && own && own->enabled() && under &&
                                          (!under->enabled() || !under->gameObject()->activeInHierarchy()))
        if (auto* beam = GetComponent<Beam>()) beam->DestroyBeam();
    if (!coreBlock || !building || (own && !own->enabled())) {
        // Pushed on while the turret is idle or broken, so its first shot comes at least 5 seconds
        // after it can act.
        fireRateTemp = timeTime + 5;
        return;
    }
    // Every 3 seconds the old target is dropped and a random block is drawn if the core is in
    // range. A drawn block that is gone gives way to the core.
    if (timeTime >= timerSearchTarget) {
        timerSearchTarget = timeTime + 3;
        target = nullptr;
        if (Distance(coreBlock->position(), transform()->position()) < kRange) {
            const int count = static_cast<int>(building->listBlocks.size());
            ConnectionPoints* b = building->listBlocks[PickIndex(count)].Get();
            target = b && b->gameObject()->activeInHierarchy() ? b->transform() : coreBlock.Get();
        }
    }
    Transform* aim = target.Get();
    // A block can be lost between two searches. The turret then holds its fire until the next one.
    if (aim && !aim->gameObject()->activeInHierarchy()) {
        target = nullptr;
        aim = nullptr;
    }
    if (Transform* r = rotObject.Get(); r && aim) {
        rotYGunRotate = Mathf::MoveTowardsAngle(rotYGunRotate, YawOf(aim->position() - r->position()),
                                                PerFrame(kTurnPerFrame));
        Vec3 e = r->eulerAngles();
        e.y = rotYGunRotate;
        r->SetEulerAngles(e);
    }
    Transform* muzzle = pointSpawnBullet.Get();
    // Must follow the turn of the head, because Aim takes its direction from where the head points
    // now.
    if (muzzle && aim) Aim(muzzle, aim);
    if (muzzle && timeTime > fireRateTemp) muzzle->gameObject()->SetActive(true);
    if (aim && timeTime > fireRateTemp) {
        fireRateTemp = timeTime + fireRate;
        if (muzzle) muzzle->gameObject()->SetActive(false);
        // The impulse grows with the distance: 20 away gives 21. The shot follows the bow even if
        // the head has not finished turning.
        Fire("crossbowBolt", muzzle, Distance(transform()->position(), aim->position()) * 1.05f);
    }
}

// Takes the heading from the head and only the tilt from the target, so the bow never points
// sideways out of its mount.
void TowerDefense::Aim(Transform* muzzle, Transform* aim) {
    // The head only turns; the bow tilts to the target, or a turret on a wall would shoot over everything
    // lower than itself (a bolt this fast hardly drops).
    Transform* head = rotObject.Get();
    Vec3 ahead = head ? head->forward() : transform()->forward();
    ahead.y = 0;
    // A head pointing straight up or down has no heading to use, so the muzzle keeps its rotation.
    if (Magnitude(ahead) < 1e-4f) return;
    ahead = Normalized(ahead);
    const Vec3 to = aim->position() - muzzle->position();
    const float level = Magnitude(Vec3(to.x, 0, to.z));
    // A target 10 away and 5 lower gives about -27 degrees before the limit of kMaxTilt either
    // way. The floor of 0.1 on the level distance keeps a target right above or below from
    // dividing by zero.
    const float pitch = std::clamp(std::atan2(to.y, std::max(level, 0.1f)), -kMaxTilt * Mathf::Deg2Rad,
                                   kMaxTilt * Mathf::Deg2Rad);
    // Cosine along the level and sine upwards give a direction of length 1 at the chosen tilt.
    muzzle->SetRotation(LookRotation(ahead * std::cos(pitch) + Vec3(0, std::sin(pitch), 0)));
}

// ---------------------------------------------------------------------------------------------------------------

void AI_bird::Reflect(Reflector& r) {
    r("propeller", propeller)("posFly", posFly)("objFragments", objFragments)("objOff", objOff)("radius", radius)(
        "speedFly", speedFly)("swingInHeight", swingInHeight)("sppedHeight", sppedHeight)("posY", posY)(
        "shotDown", shotDown)("pointRot", pointRot);
}

void AI_bird::Start() {
    if (started_) return;
    started_ = true;
    if (Transform* p = posFly.Get()) pointRot = p->position();
    parts_.Record(objFragments.Get());
    // A missing wing still gets an entry, so the index of a rest pose always matches its place in
    // propeller.
    for (auto& w : propeller) wingRest_.push_back(w ? w->localEulerAngles() : Vec3(0));
    // Speed and bobbing are drawn per bird, so birds placed together do not move in step. Circling
    // ones bob by 1 to 3, hovering ones by 0.5 to 1.
    speedFly = static_cast<float>(Random::Range(15, 30));
    swingInHeight = radius != 0 ? Random::Range(1.0f, 3.0f) : Random::Range(0.5f, 1.0f);
    sppedHeight = Random::Range(0.5f, 1.0f);
    posY = transform()->position().y;
}

void AI_bird::Update() {
    if (shotDown || !PlayingBuilding()) return;
    Transform* t = transform();
    Vec3 p = t->position();
    // The height is worked out from posY each time and not added to the last one, so the bobbing
    // cannot drift.
    p.y = posY + std::sin(static_cast<float>(Time::fixedTime) * sppedHeight) * swingInHeight;
    t->SetPosition(p);
    if (radius != 0) {
        // In this method radius only chooses between circling and hovering; the size of the circle
        // is the bird's own distance from pointRot. At a speedFly of 20 degrees a second one round
        // takes 18 seconds. Turning about the vertical keeps the height set above.
        const Quat turn = AngleAxis(Time::deltaTime * speedFly, Vec3(0, 1, 0));
        Vec3 from = t->position() - pointRot;
        t->SetPosition(pointRot + turn * from);
        t->SetRotation(turn * t->rotation());
    }
    // The wings beat: 10 degrees a frame at 60 frames a second, swung back and forth.
    flap_ += PerFrame(10.0f);
    for (size_t i = 0; i < propeller.size(); ++i)
        if (Transform* w = propeller[i].Get()) {
            Vec3 e = wingRest_[i];
            // The factor of 3 makes 30 degrees of the wave per frame at 60 frames a second, so a
            // beat takes 12 frames. Odd wings get the opposite sign and mirror the even ones.
            e.z += std::sin(flap_ * Mathf::Deg2Rad * 3.0f) * 35.0f * (i % 2 == 0 ? 1.0f : -1.0f);
            w->SetLocalEulerAngles(e);
        }
}

// Any contact brings the bird down, whatever its force; it has no strength to wear away.
void AI_bird::OnCollisionEnter(const Collision&) { DamageBlock(); }
void AI_bird::OnTriggerEnter(Collider*) { DamageBlock(); }

void AI_bird::DamageBlock() {
    if (shotDown || !PlayingBuilding()) return;
    PlayDamage();
    // Set before the parts scatter, so further contacts in the same fall neither scatter nor
    // report again.
    shotDown = true;
    if (GameObject* off = objOff.Get()) off->SetActive(false);
    parts_.Scatter(objFragments.Get(), 0.1f, true);
    MissionChecker::Report(gameObject(), ObjectiveEvent::Destroyed);
}

// Start first, so the poses to restore have been recorded. Clearing shotDown lets Update fly the
// bird again once play begins.
void AI_bird::Default() {
    Start();
    gameObject()->SetActive(true);
    if (GameObject* off = objOff.Get()) off->SetActive(true);
    if (auto* b = FindNamed(gameObject(), kBurning)) b->DefaultBlock();
    parts_.Restore(objFragments.Get());
    for (size_t i = 0; i < propeller.size(); ++i)
        if (Transform* w = propeller[i].Get()) w->SetLocalEulerAngles(wingRest_[i]);
    shotDown = false;
}

}  // namespace game
