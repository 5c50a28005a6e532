#include "game/construction/ConnectionPoints.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/construction/BlockDamage.h"
#include "game/construction/Bomb.h"
#include "game/construction/Building.h"
#include "game/construction/Burning.h"
#include "game/construction/Collaborators.h"
#include "game/construction/BlockControlApi.h"
#include "game/construction/BombApi.h"
#include "game/construction/BurningApi.h"
#include "game/construction/EditorScreenApi.h"
#include "game/construction/PairedEndApi.h"
#include "game/construction/PointIndex.h"

namespace game {

using namespace engine;

void ConnectionPoints::Reflect(Reflector& r) {
    r("typeBlock", typeBlock)("createHingeJoint", createHingeJoint)("createConfigurableJoint", createConfigurableJoint)(
        "createSpringJoint", createSpringJoint)("hingleAxis", hingleAxis)("onlyPointBlock", onlyPointBlock)(
        "lockCreateLink", lockCreateLink)("lockCreateLinkBody", lockCreateLinkBody)("IconBlock", IconBlock)(
        "Mass", Mass)("Health", Health)("HealthTemp", HealthTemp)("sndWorkBlock", sndWorkBlock)(
        "pointsConnect", pointsConnect)("boxRed", boxRed)("listFixedJoints", listFixedJoints)(
        "listHingeJoints", listHingeJoints)("listConfigurableJoint", listConfigurableJoint)(
        "listSpringJoint", listSpringJoint)("sizeDraw", sizeDraw)("correctPos", correctPos)(
        "PointerRot", PointerRot)("objectsList", objectsList)("disableObj", disableObj)("myTransform", myTransform);
}

void ConnectionPoints::Start() {
    myTransform = transform();
    gameObject()->SetLayer(kBlockLayer);
    HealthTemp = Health;
    EnsureRigidbody();
}

void ConnectionPoints::EnsureRigidbody() {
    Rigidbody* rb = GetComponent<Rigidbody>();
    if (!rb) {
        rb = gameObject()->AddComponent<Rigidbody>();
        rb->mass = Mass;
        // Bodies that fly or spring keep their own motion; everything else loses a little.
        GameObject* go = gameObject();
        const bool free = HasNamed(go, kBomb) || HasNamed(go, kSpringEnd) || HasNamed(go, kBraceEnd) ||
                          HasNamed(go, kFlyingControl);
        rb->drag = free ? 0.0f : 0.1f;
        rb->angularDrag = free ? 0.0f : 0.1f;
        rb->interpolation = RigidbodyInterpolation::Interpolate;
    }
    rb->isKinematic = true;
}

std::vector<Transform*> ConnectionPoints::Points() const {
    std::vector<Transform*> out;
    if (Transform* parent = pointsConnect.Get()) {
        out.reserve(parent->childCount());
        for (int i = 0; i < parent->childCount(); ++i) out.push_back(parent->GetChild(i));
    }
    return out;
}

int ConnectionPoints::PointCount() const {
    Transform* parent = pointsConnect.Get();
    return parent ? parent->childCount() : 0;
}

bool ConnectionPoints::CollisionCheck() {
    const Vec3 p = transform()->position();
    Building* building = Building::scr.Get();
    if (building && building->GetModeGame() != 0) return p.y < -4.5f;

    const Vec3 centre = correctPos ? correctPos->position() : p;
    // The gizmo's buttons (layer 11) stand around the selected block; they are no obstacle.
    constexpr int kObstacles = ~(1 << Building::kGizmoLayer);
    if (!Physics::OverlapBox(centre, sizeDraw, transform()->rotation(), kObstacles).empty()) return true;
    // The bounds belong to the space; the slack only absorbs the rounding of points reached through rotated
    // blocks (a stack's fifth block lands at 4.5000005, not 4.5).
    constexpr float kSlack = 1e-4f;
    return std::abs(p.x) > 8.0f + kSlack || std::abs(p.y) > 4.5f + kSlack || std::abs(p.z) > 8.0f + kSlack;
}

void ConnectionPoints::ChangeMaterial(Color colorVal) {
    Transform* box = boxRed.Get();
    if (!box) return;
    if (auto* mr = box->gameObject()->GetComponent<MeshRenderer>())
        if (Material* m = mr->material()) m->SetColor("_Color", colorVal);
    if (!box->gameObject()->activeSelf()) box->gameObject()->SetActive(true);
}

void ConnectionPoints::DefaultMaterial() {
    Transform* box = boxRed.Get();
    if (box && box->gameObject()->activeSelf()) box->gameObject()->SetActive(false);
}

Routine ConnectionPoints::DefMaterial(float timer) {
    co_await Wait(timer);
    DefaultMaterial();
}

void ConnectionPoints::ActiveObjectList(bool active) {
    const bool show = active != disableObj;
    for (auto& o : objectsList)
        if (GameObject* go = o.Get()) go->SetActive(show);
}

void ConnectionPoints::DefaultParameters() {
    if (auto* rb = GetComponent<Rigidbody>()) rb->isKinematic = true;
    Health = HealthTemp;
    ActiveObjectList(false);
    for (auto& j : listFixedJoints) Destroy(j);
    listFixedJoints.clear();
    for (auto& j : listHingeJoints) Destroy(j);
    listHingeJoints.clear();
    for (auto& j : listConfigurableJoint) Destroy(j);
    listConfigurableJoint.clear();
    for (auto& j : listSpringJoint) Destroy(j);
    listSpringJoint.clear();

    GameObject* go = gameObject();
    if (auto* control = FindControl(go)) control->SetWork(false);
    if (auto* burning = FindNamed(go, kBurning)) burning->DefaultBlock();
    if (auto* bomb = FindNamed(go, kBomb)) bomb->DefaultBomb();
    if (auto* brace = FindNamed(go, kBraceEnd)) brace->DestFixedJoint();
}

void ConnectionPoints::CheckConnect() { CheckConnect(nullptr); }

namespace {

// The four joint lists in the order damage walks them.
template <class F>
void ForEachJointList(ConnectionPoints& cp, F&& f) {
    f(cp.listFixedJoints);
    f(cp.listHingeJoints);
    f(cp.listConfigurableJoint);
    f(cp.listSpringJoint);
}

// A joint still holding: present and not already on its way out this frame.
bool Holds(const Joint* j) { return j && !j->IsMarkedForDestroy(); }

// The joint stops holding in this very step (a blast applied now must not be taken by it); the component itself
// goes at the end of the frame.
void Unjoin(Joint* j) {
    j->SetEnabled(false);
    Destroy(j);
}

}  // namespace

void ConnectionPoints::DamageBlock(int32_t damage) {
    if (Health <= 0) return;
    Health -= damage;
    if (EditorScreenApi* ui = EditorScreenApi::scr.Get()) ui->SndPlay(TypeSnd::DamageBlock);
    // Every hit, not only the last: a rocket or grenade goes off where it is.
    if (auto* reaction = GetComponent<BlockDamageApi>()) reaction->OnBlockDamaged();
    if (Health > 0) return;
    BreakLoose();
}

void ConnectionPoints::BreakLoose() {
    const int32_t self = InstanceIdOf(transform());
    ForEachJointList(*this, [&](auto& list) {
        for (auto& ref : list) {
            auto* j = ref.Get();
            if (!Holds(j)) continue;
            // A neighbour already gone (a lone spring end removed at play start) has nothing to let go of; the
            // joint itself still goes.
            if (Rigidbody* other = j->connectedBody.Get())
                if (auto* neighbour = other->GetComponent<ConnectionPoints>()) neighbour->DestWithObject(self);
            Unjoin(j);
        }
        list.clear();
    });
}

void ConnectionPoints::DestWithObject(int32_t instanceId) {
    ForEachJointList(*this, [&](auto& list) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            auto* j = it->Get();
            if (!Holds(j)) continue;
            Rigidbody* other = j->connectedBody.Get();
            if (!other || InstanceIdOf(other->transform()) != instanceId) continue;
            Unjoin(j);
            list.erase(it);
            return;
        }
    });
}

void ConnectionPoints::DetachFromMachine() {
    BreakLoose();
    Rigidbody* self = GetComponent<Rigidbody>();
    Building* building = Building::scr.Get();
    if (!self || !building) return;
    for (auto& ref : building->listBlocks) {
        ConnectionPoints* b = ref.Get();
        if (!b || b == this) continue;
        ForEachJointList(*b, [&](auto& list) {
            std::erase_if(list, [&](auto& jr) {
                auto* j = jr.Get();
                if (!Holds(j) || j->connectedBody.Get() != self) return false;
                Unjoin(j);
                return true;
            });
        });
    }
}

namespace {

// One connection test of a block: each of its points joins any other block's point it touches; failing that,
// its origin makes one body connection, unless one of its own points already sits there.
struct LinkTest {
    ConnectionPoints& self;
    const std::vector<Transform*> points;
    const int count;
    const Transform* own;
    const Vec3 myPos;
    bool pointAtOrigin = false;

    explicit LinkTest(ConnectionPoints& cp)
        : self(cp), points(cp.Points()), count(static_cast<int>(points.size())), own(cp.transform()),
          myPos(own->position()) {
        for (Transform* p : points)
            if (Distance(p->position(), myPos) <= ConnectionPoints::kNear) pointAtOrigin = true;
    }

    // Once per own point; once in all for a block without points.
    int Rounds() const { return count > 0 ? count : 1; }
    // Where own point i stands; unused by a block without points.
    Vec3 PointPosition(int i) const { return count > 0 ? points[i]->position() : Vec3{0}; }

    // The decision for one point of `other` at `pos`, seen from own point `pi`.
    void Consider(const Vec3& pi, const Vec3& pos, const ConnectionPoints& other) {
        if (!self.onlyPointBlock && count > 0 && Distance(pi, pos) <= ConnectionPoints::kNear) {
            self.CreateJoint(other.GetComponent<Rigidbody>(), false);
        } else if (!pointAtOrigin && !self.lockCreateLinkBody && Distance(myPos, pos) <= ConnectionPoints::kNear) {
            self.CreateJoint(other.GetComponent<Rigidbody>(), true);
            pointAtOrigin = true;
        }
    }
};

}  // namespace

void ConnectionPoints::CheckConnectPlain() {
    Building* building = Building::scr.Get();
    LinkTest test(*this);
    for (int i = 0; i < test.Rounds(); ++i) {
        if (!building) break;
        const Vec3 pi = test.PointPosition(i);
        for (auto& ref : building->listBlocks) {
            ConnectionPoints* b = ref.Get();
            if (!b || b->transform() == test.own) continue;
            for (Transform* pk : b->Points()) test.Consider(pi, pk->position(), *b);
        }
    }
}

void ConnectionPoints::CheckConnect(const PointIndex* index) {
    ChangeMaterial(kGrey);
    StartRoutine(DefMaterial(1.0f));

    if (!index) {
        CheckConnectPlain();
    } else {
        // The same decisions as the plain loop, visited in the same (block, point) order, but only for the
        // points that can pass either test: those near this point or near this block's origin.
        LinkTest test(*this);
        std::vector<PointIndex::Entry> near;
        for (int i = 0; i < test.Rounds(); ++i) {
            near.clear();
            const Vec3 pi = test.PointPosition(i);
            if (test.count > 0 && !onlyPointBlock) index->Near(pi, kNear, near);
            if (!test.pointAtOrigin && !lockCreateLinkBody) index->Near(test.myPos, kNear, near);
            std::sort(near.begin(), near.end(), [](const PointIndex::Entry& a, const PointIndex::Entry& b) {
                return a.block != b.block ? a.block < b.block : a.point < b.point;
            });
            near.erase(std::unique(near.begin(), near.end(),
                                   [](const PointIndex::Entry& a, const PointIndex::Entry& b) {
                                       return a.block == b.block && a.point == b.point;
                                   }),
                       near.end());
            for (const auto& e : near) {
                if (e.cp->transform() == test.own) continue;
                test.Consider(pi, e.position, *e.cp);
            }
        }
    }

    StartBehaviour();
}

void ConnectionPoints::StartBehaviour() {
    GameObject* go = gameObject();
    if (auto* control = FindControl(go)) control->SetWork(true);
    if (auto* brace = FindNamed(go, kBraceEnd)) brace->CreateFixedJoint();
    ActiveObjectList(true);
}

void ConnectionPoints::CreateJoint(Rigidbody* _rig, bool _bodyConnection) {
    if (!_rig) return;
    if (auto* target = _rig->gameObject()->GetComponent<ConnectionPoints>(); target && target->lockCreateLink) return;
    GameObject* go = gameObject();
    // The moving joints work about the template's axis through the block's own origin.
    auto addAxisJoint = [&]<class J>(std::vector<Ref<J>>& list) {
        auto* j = go->AddComponent<J>();
        j->connectedBody = _rig;
        j->anchor = Vec3(0);
        j->axis = hingleAxis;
        list.push_back(j);
        return j;
    };
    if (createHingeJoint && _bodyConnection) {
        addAxisJoint(listHingeJoints)->breakForce = kBreakForce;
    } else if (createConfigurableJoint) {
        addAxisJoint(listConfigurableJoint);
    } else if (createSpringJoint) {
        addAxisJoint(listSpringJoint);
    } else {
        auto* j = go->AddComponent<FixedJoint>();
        j->connectedBody = _rig;
        if (!HasNamed(go, kSpringEnd) && !HasNamed(go, kBraceEnd)) j->breakForce = kBreakForce;
        listFixedJoints.push_back(j);
    }
}

}  // namespace game
