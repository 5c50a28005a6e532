/*
 * Runs seven kinds of weapon from one component, with typeWeaponry choosing the branch in each
 * step. SetWork resets the run state, Update turns the buttons into inputResult, and FixedUpdate
 * hands that to the physics step of the kind. Cannon and crossbow shots go through Fire, which
 * keeps one list of live projectiles for all weapons. Rockets and grenades end in Blow, which
 * hides the block and then calls Explosion. Some fields change meaning with the kind, above all
 * OnTemp, force and factor, so a change made for one kind has to be checked against the others.
 */
#include "game/blocks/WeaponryControl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Resources.h"
#include "game/construction/Bomb.h"
#include "game/construction/Burning.h"
#include "game/construction/ConnectionPoints.h"
#include "game/construction/Renderers.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/input/ButtonControl.h"
#include "game/construction/EditorScreenApi.h"

namespace game {

using namespace engine;

// The private flags are not registered here; SetWork puts them back at play start.
void WeaponryControl::Reflect(Reflector& r) {
    r("typeWeaponry", typeWeaponry)("hJoint", hJoint)("isWork", isWork)("OnForward", OnForward)("OnBack", OnBack);
    r("OnTemp", OnTemp)("idControl", idControl)("btnUse_1", btnUse_1)("btnUse_2", btnUse_2);
    r("inputUse_1", inputUse_1)("inputUse_2", inputUse_2)("inputResult", inputResult)("fireRateTemp", fireRateTemp);
    r("fireEmmision", fireEmmision)("fireEmmisionTemp", fireEmmisionTemp)("timeActionTemp", timeActionTemp);
    r("automatically", automatically)("autoBrake", autoBrake)("modeOnOff", modeOnOff)("force", force);
    r("shots", shots)("fireRate", fireRate)("timeAction", timeAction)("curShots", curShots)("factor", factor);
    r("pointSpawnBullet", pointSpawnBullet)("fire", fire)("Explosive", Explosive)("myTransform", myTransform);
    r("myRigidbody", myRigidbody)("halfFire", halfFire)("distFire", distFire);
}

void WeaponryControl::Awake() {
    myTransform = transform();
    btnCtrl = ButtonControl::scr;
}

// A missing key reads as 0 and so counts as campaign. Only there do cannon and crossbow use up
// curShots.
bool WeaponryControl::Campaign() { return PlayerPrefsSafe::GetInt(std::string(keys::modeGame), 0) == 0; }

// The index picks a clip from the block's own sndWorkBlock, and a missing clip, component or
// screen just means silence. Clip 0 is the main sound of each kind; the rocket also uses clip 1,
// for its launch.
void WeaponryControl::PlayClip(size_t index) {
    auto* cp = GetComponent<ConnectionPoints>();
    EditorScreenApi* ui = EditorScreenApi::scr.Get();
    if (cp && ui && index < cp->sndWorkBlock.size()) ui->SndActionPlay(cp->sndWorkBlock[index]);
}

void WeaponryControl::SetFlameRate(float rate) {
    for (auto& ps : fire)
        if (ParticleSystem* p = ps.Get()) p->rateOverTime = rate;
}

// Called for both start and stop. The part inside the if prepares a play; the part after it runs
// both ways, so that a weapon which blew up is visible and solid again.
void WeaponryControl::SetWork(bool value) {
    isWork = value;
    GameObject* muzzle = pointSpawnBullet ? pointSpawnBullet->gameObject() : nullptr;
    if (value) {
        // OnTemp has to be cleared here because a launched rocket or a triggered grenade leaves it
        // set.
        OnTemp = OnForward = OnBack = false;
        curShots = shots;
        timeActionTemp = timeAction;
        fireRateTemp = 0;
        // The last crossbow shot of a play leaves the muzzle hidden, so the loaded bolt is brought
        // back.
        if (muzzle && !muzzle->activeSelf()) muzzle->SetActive(true);
        if (!myRigidbody) myRigidbody = GetComponent<Rigidbody>();
        if (auto* hinge = GetComponent<HingeJoint>()) {
            hJoint = hinge;
            hinge->useMotor = true;
            if (Rigidbody* rb = myRigidbody.Get()) rb->maxAngularVelocity = kMaxAngularVelocity;
        }
        if (typeWeaponry == TypeWeaponry::Rocket) SetFlameRate(0);
        // The saw spins up as play starts: its sound goes with it.
        if (typeWeaponry == TypeWeaponry::Circular) PlayClip(0);
        drillRunning_ = false;
        if (typeWeaponry == TypeWeaponry::Flame) {
            // The range setting acts through particle lifetime and is applied only here, so a new
            // factor shows from the next start.
            for (auto& ps : fire)
                if (ParticleSystem* p = ps.Get()) p->startLifetime = factor;
            // The flame of the last play must not go on burning before the first press.
            fireEmmision = fireEmmisionTemp = 0;
            SetFlameRate(0);
        }
    }
    exploded_ = blown_ = false;
    if (GameObject* blast = Explosive.Get()) blast->SetActive(false);
    ShowRenderers(hidden_);
    SetOwnColliders(gameObject(), true);
    // Comes last because it overrides the activation above: the flame's muzzle object is active
    // only during play.
    if (typeWeaponry == TypeWeaponry::Flame && muzzle) muzzle->SetActive(isWork);
}

void WeaponryControl::Update() {
    // Input comes first, as FlameFrame works from this frame's inputResult.
    InputControl();
    if (isWork && typeWeaponry == TypeWeaponry::Flame) FlameFrame(Time::deltaTime);
}

void WeaponryControl::InputControl() {
    const ButtonControl* ctrl = ActiveInput(btnCtrl, isWork, idControl);
    if (!ctrl) {
        inputUse_1 = inputUse_2 = inputResult = 0;
        return;
    }
    inputUse_1 = static_cast<float>(ctrl->GetButton(btnUse_1));
    inputUse_2 = static_cast<float>(ctrl->GetButton(btnUse_2));
    // Ranges from -1 to 1, and both buttons together give 0. Automatic mode replaces the buttons
    // and, by the return below, the toggles too.
    inputResult = automatically ? 1.0f : inputUse_1 - inputUse_2;
    if (!modeOnOff || automatically) return;
    // OnTemp marks a press already handled, so holding the button flips the latch once. First
    // press: OnForward becomes true and inputResult stays 1 after release. Second press: OnForward
    // becomes false, and the weapon stops when the button is let go.
    if (inputResult > 0 && !OnTemp) {
        OnBack = false;
        OnTemp = true;
        OnForward = !OnForward;
    }
    // A back press drops the forward latch, so OnForward and OnBack are not set together.
    if (inputResult < 0 && !OnTemp) {
        OnTemp = true;
        OnForward = false;
        OnBack = !OnBack;
    }
    // Has to test the raw buttons, before the latch overwrites inputResult below; otherwise a
    // latched weapon would not notice the release. Rocket and grenade keep their launched state in
    // OnTemp, so modeOnOff must stay false for them or this line would clear it.
    if (inputResult == 0) OnTemp = false;
    // Nothing latched: a held button still acts.
    if (OnForward) inputResult = 1;
    else if (OnBack) inputResult = -1;
}

// Drives the look, sound and fuel of the flame per frame; FlameStep does the igniting in the
// physics step. The comparison with the last applied rate makes the clip play once on each change,
// at lighting and at going out, and not every frame.
void WeaponryControl::FlameFrame(float dt) {
    const float wanted = inputResult > 0 && timeActionTemp > 0 ? kFlameEmission : 0.0f;
    fireEmmision = wanted;
    if (wanted != fireEmmisionTemp) {
        PlayClip(0);
        fireEmmisionTemp = wanted;
        SetFlameRate(wanted);
    }
    // Fuel drains only while firing, so a timeAction of 10 gives ten seconds of flame per play, in
    // as many bursts as wanted.
    if (inputResult > 0) timeActionTemp -= dt;
}

void WeaponryControl::FixedUpdate() {
    if (!isWork) return;
    switch (typeWeaponry) {
        case TypeWeaponry::Circular: MotorStep(true); break;
        case TypeWeaponry::Drill: MotorStep(false); break;
        case TypeWeaponry::Cannon: CannonStep(); break;
        case TypeWeaponry::Crossbow: CrossbowStep(); break;
        case TypeWeaponry::Flame: FlameStep(); break;
        case TypeWeaponry::Rocket: RocketStep(Time::fixedDeltaTime); break;
        case TypeWeaponry::Grenade:
            // OnTemp is not cleared before the next SetWork, so a held button triggers the grenade
            // once.
            if (!OnTemp && inputResult > 0) {
                OnTemp = true;
                Blow();
            }
            break;
    }
}

// Writes the hinge motor each step. The saw ignores input, while the drill scales with it: force
// 250, factor 2 and a back press give a target velocity of -500.
void WeaponryControl::MotorStep(bool saw) {
    HingeJoint* hinge = hJoint.Get();
    if (!hinge) return;
    JointMotor m = hinge->motor;
    if (saw) {
        m.targetVelocity = force * factor;
        m.force = force;
    } else {
        const bool running = inputResult != 0;
        // Only the change from idle to turning plays the clip.
        if (running && !drillRunning_) PlayClip(0);
        drillRunning_ = running;
        m.targetVelocity = force * factor * inputResult;
        // Idle input makes the target velocity 0. With autoBrake the full force then holds the
        // drill still; without it the force is 0 as well and the drill is left to coast.
        m.force = autoBrake ? force : force * std::fabs(inputResult);
    }
    m.freeSpin = false;
    hinge->motor = m;
}

int WeaponryControl::LiveProjectiles() {
    // Projectiles whose lifetime ran out leave empty references behind, which are dropped before
    // counting.
    std::erase_if(live_, [](const Ref<GameObject>& g) { return !g; });
    return static_cast<int>(live_.size());
}

// Returns null when the muzzle or the template is missing, so callers check the result before
// pushing the shot.
GameObject* WeaponryControl::Fire(const char* templatePath, const Quat& rotation, float lifetime) {
    Transform* muzzle = pointSpawnBullet.Get();
    GameObject* templ = Resources::Load(templatePath);
    if (!muzzle || !templ) return nullptr;
    GameObject* shot = Instantiate(templ, muzzle->position(), rotation);
    Destroy(shot, lifetime);
    live_.push_back(shot);
    // The new shot is already in the list, so the 41st live one removes the oldest. One removal is
    // enough because each call adds one, and LiveProjectiles has just cleared empty entries from
    // the front.
    if (LiveProjectiles() > kMaxLiveProjectiles) {
        Destroy(live_.front());
        live_.pop_front();
    }
    return shot;
}

void WeaponryControl::CannonStep() {
    // Reads the button itself, not inputResult. There is no reload time: a held button fires each
    // step until curShots runs out, which with shots 1 is a single ball in the campaign.
    if (curShots < 1 || inputUse_1 != 1) return;
    if (Campaign()) --curShots;
    PlayClip(0);
    GameObject* templ = Resources::Load("Bullets/cannonball");
    // The ball keeps the rotation of its template; its direction comes from the muzzle below.
    GameObject* ball = Fire("Bullets/cannonball", templ ? templ->transform()->rotation() : QuatIdentity(), kBallLifetime);
    if (!ball) return;
    // A returned ball means Fire found the muzzle, so pointSpawnBullet is set here. The weapon's
    // body takes the same impulse backwards: 250 each way at force 250 and factor 1.
    const Vec3 push = pointSpawnBullet->forward() * (force * factor);
    if (auto* rb = ball->GetComponent<Rigidbody>()) rb->AddForce(push, ForceMode::Impulse);
    if (Rigidbody* own = myRigidbody.Get()) own->AddForce(-push, ForceMode::Impulse);
}

void WeaponryControl::CrossbowStep() {
    if (curShots < 1) return;
    GameObject* muzzle = pointSpawnBullet ? pointSpawnBullet->gameObject() : nullptr;
    const float now = static_cast<float>(Time::fixedTime);
    // The bolt reappears once the reload time has passed. After the last shot the return above
    // comes first, so the crossbow stays visibly empty.
    if (now >= fireRateTemp && muzzle && !muzzle->activeSelf()) muzzle->SetActive(true);
    if (inputUse_1 != 1 || now < fireRateTemp || !muzzle) return;
    if (Campaign()) --curShots;
    // A fireRate of 4 gives a reload of 0.25 seconds. The lower bound prevents a division by zero
    // and caps the wait at 1000 seconds.
    fireRateTemp = now + 1.0f / std::max(fireRate, 1e-3f);
    // The loaded bolt is the muzzle's look; the flying one is a copy made where it sits.
    const Quat aim = muzzle->transform()->rotation();
    muzzle->SetActive(false);
    PlayClip(0);
    GameObject* bolt = Fire("Bullets/crossbowBolt", aim, kBoltLifetime);
    if (!bolt) return;
    const Vec3 forward = aim * Vec::forward;
    if (auto* rb = bolt->GetComponent<Rigidbody>()) rb->AddForce(forward * (force * factor), ForceMode::Impulse);
    if (Rigidbody* own = myRigidbody.Get()) own->AddForce(-forward * kBoltRecoil, ForceMode::Impulse);
}

void WeaponryControl::FlameStep() {
    if (inputResult <= 0 || timeActionTemp <= 0) return;
    Transform* t = transform();
    // With the defaults the box is 1 unit wide and centred 1 unit out, so it covers 0.5 to 1.5
    // units along the block's -x axis.
    const Vec3 centre = t->position() - t->right() * distFire;
    for (Collider* c : Physics::OverlapBox(centre, halfFire, t->rotation())) {
        Rigidbody* body = c ? c->attachedRigidbody() : nullptr;
        if (!body) continue;
        // The components are looked up on the object of the rigidbody, not of the collider hit. A
        // Bomb is set off only where there is no Burning.
        if (auto* burning = body->gameObject()->GetComponent<Burning>()) burning->StartFire();
        else if (auto* bomb = body->gameObject()->GetComponent<Bomb>()) bomb->SetExpl(true);
    }
}

// Waits for the button, burns for timeActionTemp seconds, then blows up. OnTemp latches the
// launch, so letting go of the button does not cut the flight short.
void WeaponryControl::RocketStep(float dt) {
    if (!OnTemp) {
        if (inputResult <= 0) return;
        OnTemp = true;
        PlayClip(1);
        SetFlameRate(kExhaust);
        // Its thrust is a small fraction of what the joints hold: jointed, it would never leave the machine.
        if (auto* cp = GetComponent<ConnectionPoints>()) cp->DetachFromMachine();
    }
    if (timeActionTemp > 0) {
        // The force is relative to the body, so the rocket flies along its own z axis wherever it
        // turns. A force setting of 1 gives 10 N.
        if (Rigidbody* rb = myRigidbody.Get()) rb->AddRelativeForce(Vec3(0, 0, force * kThrustScale));
        timeActionTemp -= dt;
        // The step that uses up the burn time falls through to the blast at once. A timeAction of
        // 0.5 with dt 0.02 burns for about 25 steps.
        if (timeActionTemp > 0) return;
    }
    // Steps go on after the blast while play lasts, and blown_ ends them here.
    if (blown_) return;
    SetFlameRate(0);
    Blow();
}

// Takes the block out of play before the blast. The order matters: the joints go before the body
// turns kinematic, and the block's own colliders are switched off before Explosion searches for
// colliders.
void WeaponryControl::Blow() {
    blown_ = true;
    if (Rigidbody* rb = myRigidbody.Get()) {
        // A kinematic body still jointed to the machine would hold the whole machine in the air.
        if (auto* cp = GetComponent<ConnectionPoints>()) cp->DetachFromMachine();
        rb->isKinematic = true;
    }
    // What is hidden is remembered in hidden_, which SetWork passes to ShowRenderers.
    HideRenderers(gameObject(), Explosive.Get(), hidden_);
    SetOwnColliders(gameObject(), false);
    Explosion();
}

// Reached from Blow and also directly from OnBlockDamaged, so exploded_ lets only the first
// arrival through until SetWork resets it.
void WeaponryControl::Explosion() {
    if (typeWeaponry != TypeWeaponry::Rocket && typeWeaponry != TypeWeaponry::Grenade) return;
    GameObject* blast = Explosive.Get();
    if (exploded_ || (blast && blast->activeSelf())) return;
    // Set before other objects are touched, so a call that comes back through OnBlockDamaged
    // during the blast ends at the test above.
    exploded_ = true;
    if (blast) blast->SetActive(true);
    PlayClip(0);
    const bool grenade = typeWeaponry == TypeWeaponry::Grenade;
    const Vec3 centre = transform()->position();
    for (Collider* c : Physics::OverlapSphere(centre, kExplosionRadius)) {
        if (!c) continue;
        // A grenade also brings down walls once they exist, and sets off bombs.
        if (grenade)
            if (auto* bomb = c->gameObject()->GetComponent<Bomb>()) bomb->SetExpl(true);
        // Works per collider, so a body with several colliders in reach is pushed once for each.
        // Factor 1 gives a strength of 5. Both kinds search within kExplosionRadius; the 5 and 3
        // are only the radii handed to the force.
        if (Rigidbody* body = c->attachedRigidbody())
            body->AddExplosionForce(factor * 5.0f, centre, grenade ? 5.0f : 3.0f, grenade ? 0.6f : 2.0f,
                                    ForceMode::Impulse);
    }
}

// The slot numbers are a contract with GetSaveBlock and SetSettingBlock: a control moved here has
// to move in both. Slot 1 is not the same value everywhere; it is fireRate for the crossbow,
// timeAction for the rocket and factor for the other kinds with a slider.
NumParametersInput WeaponryControl::DescribeSettings() {
    NumParametersInput p;
    switch (typeWeaponry) {
        case TypeWeaponry::Circular:
            SetSlider(p, 1, "text_speed", 0, 2, false, factor);
            break;
        case TypeWeaponry::Drill:
            SetInputs(p, idControl, "text_forward", btnUse_1, "text_back", btnUse_2);
            SetToggle(p, 1, "text_automatically", automatically);
            SetToggle(p, 2, "text_on_off", modeOnOff);
            SetToggle(p, 3, "text_autobracke", autoBrake);
            SetSlider(p, 1, "text_speed", 0, 2, false, factor);
            break;
        case TypeWeaponry::Cannon:
            SetInputs(p, idControl, "text_shot", btnUse_1);
            SetSlider(p, 1, "text_power", 0.1f, 2, false, factor);
            break;
        case TypeWeaponry::Crossbow:
            SetInputs(p, idControl, "text_shot", btnUse_1);
            // The lowest rate, 0.25, means four seconds between shots.
            SetSlider(p, 1, "text_fire_rate", 0.25f, 4, false, fireRate);
            SetSlider(p, 2, "text_power", 0.25f, 2, false, factor);
            break;
        case TypeWeaponry::Flame:
            SetInputs(p, idControl, "text_set_fire", btnUse_1);
            SetToggle(p, 1, "text_on_off", modeOnOff);
            SetSlider(p, 1, "text_range", 0.2f, 1.25f, false, factor);
            break;
        case TypeWeaponry::Rocket:
            SetInputs(p, idControl, "text_launch", btnUse_1);
            SetSlider(p, 1, "text_flight_time", 0.5f, 10, false, timeAction);
            // This range multiplied by kThrustScale gives 5 to 15 N.
            SetSlider(p, 2, "text_thrust", 0.5f, 1.5f, false, force);
            SetSlider(p, 3, "text_explosion_power", 0, 1.5f, false, factor);
            break;
        case TypeWeaponry::Grenade:
            SetInputs(p, idControl, "text_undermine", btnUse_1);
            break;
    }
    return p;
}

SaveLoadBlockSetting WeaponryControl::GetSaveBlock() const {
    SaveLoadBlockSetting s;
    // Both buttons are stored for every kind, including those that use one or none.
    StoreInputs(s, idControl, btnUse_1, btnUse_2);
    switch (typeWeaponry) {
        case TypeWeaponry::Circular:
        case TypeWeaponry::Cannon:
            s.slider_1_value = factor;
            break;
        case TypeWeaponry::Drill:
            s.ButtonBool_1 = automatically;
            s.ButtonBool_2 = modeOnOff;
            s.ButtonBool_3 = autoBrake;
            s.slider_1_value = factor;
            break;
        case TypeWeaponry::Crossbow:
            s.slider_1_value = fireRate;
            s.slider_2_value = factor;
            break;
        case TypeWeaponry::Flame:
            s.ButtonBool_1 = modeOnOff;
            s.slider_1_value = factor;
            break;
        case TypeWeaponry::Rocket:
            s.slider_1_value = timeAction;
            s.slider_2_value = force;
            s.slider_3_value = factor;
            break;
        case TypeWeaponry::Grenade:
            break;
    }
    return s;
}

void WeaponryControl::SetSettingBlock(const NumParametersInput& p) {
    // A saw stores its set and buttons but never takes them back: it spins whatever is pressed.
    if (typeWeaponry == TypeWeaponry::Circular) {
        factor = p.slider_1_value;
        return;
    }
    // Takes only the first button; the drill reads its second one in its own case, and the other
    // kinds leave btnUse_2 as it was.
    TakeInputs(p, idControl, btnUse_1);
    switch (typeWeaponry) {
        case TypeWeaponry::Drill:
            btnUse_2 = static_cast<TypeControl>(p.ButtonInput_2);
            automatically = p.ButtonBool_1;
            modeOnOff = p.ButtonBool_2;
            autoBrake = p.ButtonBool_3;
            factor = p.slider_1_value;
            break;
        case TypeWeaponry::Cannon:
            factor = p.slider_1_value;
            break;
        case TypeWeaponry::Crossbow:
            fireRate = p.slider_1_value;
            factor = p.slider_2_value;
            break;
        case TypeWeaponry::Flame:
            modeOnOff = p.ButtonBool_1;
            factor = p.slider_1_value;
            break;
        case TypeWeaponry::Rocket:
            timeAction = p.slider_1_value;
            force = p.slider_2_value;
            factor = p.slider_3_value;
            break;
        // The saw has already returned above; its case is here so that the switch names every
        // kind.
        case TypeWeaponry::Circular:
        case TypeWeaponry::Grenade:
            break;
    }
}

}  // namespace game
