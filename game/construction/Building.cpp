/*
 * Runs the machine editor and switches between building and play. A name armed by ChangeNameBlock
 * becomes a carried copy in CreateBlock, follows the pointer in SearchPointForBlock and joins
 * listBlocks in FinishPlacement. A click on a placed block selects it for editing instead;
 * createBlock and cpScript serve both cases, and editingBlock tells them apart. Moves are judged
 * by delayed collision checks, which confirming settles first. Play stores the poses, connects the
 * blocks and frees their bodies, and the next Play restores the poses. Whole-machine code relies
 * on the core being entry 0 of listBlocks.
 */
#include "game/construction/Building.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Input.h"
#include "engine/resources/Resources.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/construction/AdvertisingApi.h"
#include "game/construction/BlockControlApi.h"
#include "game/construction/ButtonControlApi.h"
#include "game/construction/CameraOrbitApi.h"
#include "game/construction/EditButtonApi.h"
#include "game/construction/EditorCamera.h"
#include "game/construction/EditorScreenApi.h"
#include "game/construction/MissionApi.h"
#include "game/construction/NamedComponents.h"
#include "game/construction/PairedEndApi.h"
#include "game/construction/PointIndex.h"
#include "game/construction/RotationPointerApi.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/foundations/SceneSlot.h"

namespace game {

using namespace engine;

namespace {
// Empty references are skipped, so callers need not check for interface parts that a scene does
// not have.
void SetActive(const Ref<GameObject>& o, bool value) {
    if (GameObject* go = o.Get()) go->SetActive(value);
}
bool IsActive(const Ref<GameObject>& o) {
    GameObject* go = o.Get();
    return go && go->activeSelf();
}
void SetMarkers(const std::vector<Ref<Transform>>& markers, bool value) {
    for (auto& m : markers)
        if (Transform* t = m.Get()) t->gameObject()->SetActive(value);
}
void ShowMarker(const std::vector<Ref<Transform>>& markers, size_t i) {
    if (i < markers.size())
        if (Transform* t = markers[i].Get()) t->gameObject()->SetActive(true);
}
// Widened to three components with z at 0 so that it can be compared with lastPosMouse.
Vec3 PointerPosition3() {
    Vec2 p = Input::pointerPosition();
    return {p.x, p.y, 0.0f};
}
// False means either no camera ray or nothing hit. The ray is handed out only when the camera gave
// one, so a caller that needs it after a miss has to ask again.
bool CastFromPointer(RaycastHit& hit, Ray* rayOut = nullptr) {
    Ray ray;
    if (!MainCameraRay(Input::pointerPosition(), ray.origin, ray.direction)) return false;
    if (rayOut) *rayOut = ray;
    return Physics::Raycast(ray.origin, ray.direction, hit, Building::kRayLength, Building::kBlockMask);
}
}  // namespace

// 0 stands for no object, and Building resets instanceId to it to forget a target. An object whose
// mix works out at 0 is therefore given 1. The generation is mixed in so that a reused index
// yields a different number.
int32_t InstanceIdOf(const Object* o) {
    if (!o) return 0;
    const ObjectId id = o->GetId();
    const int32_t v = static_cast<int32_t>(id.index ^ (id.generation * 0x9E3779B1u));
    return v != 0 ? v : 1;
}

void Building::Reflect(Reflector& r) {
    r("Sandbox_map", Sandbox_map)("createBlock", createBlock)("cpScript", cpScript)(
        "createNameBlock", createNameBlock)("lastRotBlock", lastRotBlock)("lastPosBlock", lastPosBlock)(
        "intersectionBlock", intersectionBlock)("instanceId", instanceId)("timeMission", timeMission)(
        "borderEnable", borderEnable)("editingBlock", editingBlock)("checkBlocksConnect", checkBlocksConnect)(
        "intersection", intersection)("missionComplete", missionComplete)("lastPosMouse", lastPosMouse)(
        "posPointConnect", posPointConnect)("lastPointConnect", lastPointConnect)(
        "rotPointConnect", rotPointConnect)("lastRotPointConnect", lastRotPointConnect)("trPoint", trPoint)(
        "listBlocks", listBlocks)("blocksPos", blocksPos)("blocksRot", blocksRot)(
        "contractPointSpring", contractPointSpring)("contractPointBrace", contractPointBrace)("uIgame", uIgame)(
        "mission", mission)("neighbourIndex", neighbourIndex);
}

void Building::Awake() { RegisterInSlot(scr, this); }

void Building::OnDestroy() { ClearSlot(scr, this); }

void Building::Start() {
    checkBlocksConnect = false;
    uIgame = EditorScreenApi::scr;
    modeGame_ = PlayerPrefsSafe::GetInt(std::string(keys::modeGame));
    // Mode 1 plays on the sandbox map without the limiter. ActivePanels touches the limiter only
    // in mode 0, so it stays hidden after this.
    if (modeGame_ == 1) {
        if (EditorScreenApi* ui = uIgame.Get()) SetActive(ui->BoxLimiter, false);
        if (GameObject* map = Sandbox_map.Get()) Instantiate(map);
    }
}

Transform* Building::NearestPoint(const std::vector<Ref<Transform>>& points, const Vec3& hitPoint) {
    // Also the search limit: a point 99 units away or further is not taken. An empty list gives
    // null, and of two equally near points the earlier one wins.
    float best = 99.0f;
    Transform* nearest = nullptr;
    for (auto& ref : points) {
        Transform* p = ref.Get();
        if (!p) continue;
        const float d = Distance(p->position(), hitPoint);
        if (d < best) {
            best = d;
            nearest = p;
        }
    }
    return nearest;
}

// The strip's height follows the screen width, not its height: 1920 pixels across gives a strip of
// 240.
bool Building::InBottomStrip(Vec2 pointer) { return pointer.y < static_cast<float>(Screen::width) / 8.0f; }

bool Building::CheckResolution() const {
    if (InBottomStrip(Input::pointerPosition())) return false;
    // While a placed block is being edited, placing, selecting and Play all stay blocked until
    // confirm or delete clears this flag.
    if (editingBlock) return false;
    if (EditorScreenApi* ui = uIgame.Get(); ui && IsActive(ui->saveLoadBlocks.panelSaveLoad)) return false;
    return true;
}

void Building::Update() {
    if (Input::GetKeyDown(KeyCode::Space)) Play();

    if (playGame_ && !missionComplete) {
        timeMission += Time::deltaTime;
        if (EditorScreenApi* ui = uIgame.Get())
            if (Text* t = ui->TextTimeLevel.Get()) t->SetText(TimeText(timeMission));
    }

    CheckMapBorders();

    if (Input::pointerDown() && editingBlock) {
        if (EventSystem* es = EventSystem::current()) {
            for (const auto& hit : es->RaycastAll(Input::pointerPosition())) {
                // Only the first gizmo-layer hit counts. It ends the search even if it carries no
                // button, so one press cannot trigger two buttons lying over each other.
                if (!hit.gameObject || hit.gameObject->layer() != kGizmoLayer) continue;
                if (auto* button = hit.gameObject->GetComponent<EditButtonApi>()) button->PressButton();
                break;
            }
        }
    }

    // createBlock is set during editing too. SearchPointForBlock then leaves at its first check,
    // and the return keeps the click from selecting another block.
    if (createBlock) {
        SearchPointForBlock();
        return;
    }
    // Letting go before a block exists disarms the name, so a later press elsewhere does not
    // create one.
    if (!createNameBlock.empty() && Input::pointerUp()) createNameBlock.clear();
    if (!createNameBlock.empty() && Input::pointerHeld() && CheckResolution()) CreateBlock();
    ChangeBlockForEditing();
}

void Building::ChangeNameBlock(const std::string& _nameBlock) {
    // A new name is refused while a block is carried or selected, because createNameBlock then
    // belongs to that block.
    if (createBlock || _nameBlock.empty()) return;
    createNameBlock = _nameBlock;
}

void Building::SetCollider(Transform* block, bool enabled) {
    if (!block) return;
    if (auto* c = block->gameObject()->GetComponent<Collider>()) c->SetEnabled(enabled);
}

void Building::SetBlockSettingShortcut(bool active) {
    if (EditorScreenApi* ui = uIgame.Get()) SetActive(ui->blockSetting.ButtonControllCreateBlock, active);
}

void Building::SndChangePoint() {
    if (EditorScreenApi* ui = uIgame.Get()) ui->SndPlay(TypeSnd::ChangePoint);
}

void Building::CreateBlock() {
    // checkBlocksConnect is true during play, when the machine must not gain blocks.
    if (createBlock || createNameBlock.empty() || checkBlocksConnect) return;
    const std::string path = "Blocks/" + createNameBlock;
    GameObject* templ = Resources::Load(path);
    if (!templ) {
        // Nothing to place; disarm so the missing template is reported once, not every frame.
        createNameBlock.clear();
        return;
    }
    GameObject* copy = Instantiate(templ);
    auto* cp = copy->GetComponent<ConnectionPoints>();
    if (!cp) {
        Log::Error("Building", "the template " + path + " has no ConnectionPoints on its root; add one to place it");
        Destroy(copy);
        createNameBlock.clear();
        return;
    }
    createBlock = copy->transform();
    // Off while carried, otherwise the pointer ray and the free-point rays could hit this block
    // instead of the one it is to join. FinishPlacement turns it on again.
    SetCollider(copy->transform(), false);
    // Selecting the block later reads this name back for createNameBlock and for the settings
    // title, so it must equal the template's name.
    copy->name = createNameBlock;
    cpScript = cp;
    placedAtPoint_ = false;
    // The last target's free points were found before the last block filled one of them.
    instanceId = 0;
    trPoint.clear();
    CheckSettickBclok();
}

void Building::SearchPointForBlock() {
    if (!CheckResolution()) {
        // Two cases meet here: a block being edited is left alone, while a carried one is thrown
        // away when the pointer enters the bottom strip or the save panel is open.
        if (editingBlock || !createBlock) return;
        Destroy(createBlock->gameObject());
        createBlock = nullptr;
        cpScript = nullptr;
        createNameBlock.clear();
        return;
    }

    Transform* block = createBlock.Get();
    RaycastHit hit;
    Ray ray;
    if (!CastFromPointer(hit, &ray)) {
        // Forgetting the target makes a return to the same block search its free points afresh.
        instanceId = 0;
        posPointConnect = Vec3(0);
        placedAtPoint_ = false;
        Vec3 origin, direction;
        // Over empty space the block floats 5 units along the pointer ray, so it stays in view.
        if (MainCameraRay(Input::pointerPosition(), origin, direction)) block->SetPosition(origin + direction * 5.0f);
        if (Input::pointerUp()) {
            Destroy(block->gameObject());
            createBlock = nullptr;
            createNameBlock.clear();
            SetBlockSettingShortcut(false);
        }
        return;
    }

    Transform* hitTransform = hit.collider ? hit.collider->transform() : nullptr;
    ConnectionPoints* target = hitTransform ? hitTransform->GetComponent<ConnectionPoints>() : nullptr;
    // The hit collider may sit two levels below the object that holds the connection points, so
    // the grandparent is tried as well.
    if (!target && hitTransform && hitTransform->parent() && hitTransform->parent()->parent())
        target = hitTransform->parent()->parent()->GetComponent<ConnectionPoints>();

    if (target) {
        const int32_t id = InstanceIdOf(hitTransform);
        // The first frame over a new target only gathers its free points. Snapping begins in a
        // later frame once the pointer has moved, and a release before that is refused because
        // placedAtPoint_ is false.
        if (id != instanceId) {
            trPoint.clear();
            instanceId = id;
            placedAtPoint_ = false;
            // A target without points (every wheel) offers nothing, but a release over it still ends the drag.
            if (target->PointCount() > 0) {
                // The loop below moves the carried block onto each free point in turn, so its pose
                // is kept here and put back afterwards.
                lastPointConnect = block->position();
                lastRotPointConnect = block->rotation();
                for (Transform* point : target->Points()) {
                    RaycastHit taken;
                    const Vec3 out = point->TransformDirection(Vec3(-1, 0, 0));
                    // A point is free when a ray of 0.15 units along its local -X meets no block.
                    // Points that pass are the candidates for NearestPoint.
                    if (!Physics::Raycast(point->position(), out, taken, 0.15f, kBlockMask)) {
                        block->SetPositionAndRotation(point->position(), point->rotation());
                        trPoint.push_back(point);
                    }
                }
                block->SetPositionAndRotation(lastPointConnect, lastRotPointConnect);
            }
        } else if (const Vec3 pointer = PointerPosition3(); pointer != lastPosMouse) {
            // A resting pointer changes nothing, so the nearest point and the collision test are
            // worked out again only after movement.
            lastPosMouse = pointer;
            Transform* nearest = NearestPoint(trPoint, hit.point);
            if (nearest) {
                posPointConnect = nearest->position();
                rotPointConnect = nearest->rotation();
            }
            // The test runs only when the block really changes place; until then intersection
            // keeps the verdict for the point it stands on.
            if (Distance(block->position(), posPointConnect) > 1e-5f) {
                block->SetPositionAndRotation(posPointConnect, rotPointConnect);
                EditorScreenApi* ui = uIgame.Get();
                AudioSource* source = ui ? ui->audioAction.Get() : nullptr;
                // The click is skipped while the action source is still playing, so sweeping over
                // many points does not pile up sounds.
                if (ui && !(source && source->isPlaying())) ui->SndPlay(TypeSnd::ChangePoint);
                if (ConnectionPoints* cp = cpScript.Get()) {
                    intersection = cp->CollisionCheck();
                    if (intersection) cp->ChangeMaterial(ConnectionPoints::kRed);
                    else cp->DefaultMaterial();
                }
            }
            // A target with every point taken offers none: the block stands nowhere it may stay.
            placedAtPoint_ = nearest != nullptr;
        }
    }

    // Checked after the snapping above, so a release is judged by where the block ended up in this
    // frame.
    if (Input::pointerUp()) FinishPlacement();
}

void Building::FinishPlacement() {
    Transform* block = createBlock.Get();
    if (!block) return;
    // A block released before it ever stood on a point of the block under the pointer would be installed
    // floating where it was; it is refused like a colliding one.
    if (intersection || !placedAtPoint_) {
        SetBlockSettingShortcut(false);
        Destroy(block->gameObject());
        createBlock = nullptr;
        cpScript = nullptr;
        createNameBlock.clear();
        return;
    }
    // Done only once the block is accepted, so a refused block never waits as one end of a pair.
    PairEnd(block, contractPointSpring, contractPointBrace);
    if (EditorScreenApi* ui = uIgame.Get()) ui->SndPlay(TypeSnd::InstallBlock);
    // Appended at the end, which leaves the core at entry 0.
    listBlocks.push_back(cpScript);
    // From here on pointer rays and the free-point rays of other blocks can find it.
    SetCollider(block, true);
    createBlock = nullptr;
    createNameBlock.clear();
    if (ConnectionPoints* cp = cpScript.Get()) cp->DefaultMaterial();
    SetBlockSettingShortcut(false);
}

// Joins two-ended parts in the order they are placed. The first end waits in its slot; the second
// links both ways and empties the slot. Of three springs A, B and C, A pairs with B and C waits
// for a fourth. Springs and braces have separate slots, so one kind does not pair with the other.
void Building::PairEnd(Transform* block, Ref<Transform>& waitingSpring, Ref<Transform>& waitingBrace) {
    GameObject* go = block ? block->gameObject() : nullptr;
    if (!go) return;
    auto pair = [block](PairedEndApi& end, Ref<Transform>& waiting, NamedComponent<PairedEndApi> kind) {
        if (!waiting) {
            waiting = block;
            end.SetFirtsPoint(true);
            return;
        }
        if (auto* first = FindNamed(waiting->gameObject(), kind)) first->SetAttachmentPoint(block);
        end.SetAttachmentPoint(waiting.Get());
        waiting = nullptr;
    };
    if (auto* spring = FindNamed(go, kSpringEnd)) pair(*spring, waitingSpring, kSpringEnd);
    else if (auto* brace = FindNamed(go, kBraceEnd)) pair(*brace, waitingBrace, kBraceEnd);
}

void Building::PlaceGizmo() {
    EditorScreenApi* ui = uIgame.Get();
    ConnectionPoints* cp = cpScript.Get();
    if (!ui || !cp || !cp->PointerRot) return;
    if (RotationPointerApi* gizmo = ui->GetRotationPointer())
        gizmo->transform()->SetPosition(cp->PointerRot->position());
}

void Building::ChangeBlockForEditing() {
    // Only a fresh press with at most one finger selects, and not during play. Two fingers are
    // left out so that such a gesture does not pick a block.
    if (checkBlocksConnect || Input::touchCount() > 1 || !Input::pointerDown() || !CheckResolution()) return;
    RaycastHit hit;
    if (!CastFromPointer(hit)) return;
    Transform* t = hit.transform;
    if (!t && hit.collider) t = hit.collider->transform();
    if (!t) return;

    ActivePanels(true, false, true);
    if (auto* orbit = GetComponent<CameraOrbitApi>(); orbit && orbit->pointTarget)
        orbit->pointTarget->SetPosition(t->position());

    auto* cp = t->GetComponent<ConnectionPoints>();
    if (!cp) return;
    cpScript = cp;
    intersectionBlock = false;
    createBlock = t;
    createNameBlock = t->gameObject()->name;
    // This pose is what button 3 of RotationBlock returns to, so it must be stored before any
    // move.
    lastRotBlock = t->eulerAngles();
    lastPosBlock = t->position();
    // Checks still waiting belong to the former selection; with their entries gone they end
    // without testing.
    pendingChecks_.clear();
    machineAtSelection_.clear();
    // Moving the core moves the whole machine, so undo needs the pose of each block. For any other
    // block the single stored pose is enough.
    if (cp->typeBlock == BlockType::Core)
        for (auto& ref : listBlocks)
            if (ConnectionPoints* b = ref.Get())
                machineAtSelection_.push_back({ref, b->transform()->position(), b->transform()->rotation()});
    cp->ChangeMaterial(ConnectionPoints::kGreen);
    PlaceGizmo();
    EditorScreenApi* ui = uIgame.Get();
    if (ui) {
        if (RotationPointerApi* gizmo = ui->GetRotationPointer()) gizmo->PointerOffOn(true);
        SetActive(ui->ButtonReturnRotation, false);
        SetCameraEnabled(ui->CameraPointEditBlock, true);
    }
    editingBlock = true;
    CheckSettickBclok();
}

// A block with a control component describes its own settings; one without gets the general panel
// instead.
void Building::CheckSettickBclok() {
    ConnectionPoints* cp = cpScript.Get();
    if (!cp) return;
    if (BlockControlApi* control = FindControl(cp->gameObject())) {
        control->GetSettingBlock();
    } else if (EditorScreenApi* ui = uIgame.Get()) {
        SetActive(ui->SetOther, true);
    }
}

void Building::MoveBlock(int _idButton) {
    EditorScreenApi* ui = uIgame.Get();
    if (!createBlock || (ui && IsActive(ui->PanelBlockSetting))) return;
    SndChangePoint();
    static const Vec3 kOffsets[6] = {{0.5f, 0, 0}, {-0.5f, 0, 0}, {0, 0.5f, 0},
                                     {0, -0.5f, 0}, {0, 0, 0.5f}, {0, 0, -0.5f}};
    // Ids 0 to 5 are half-unit steps along the world axes, plus before minus: 3 gives y - 0.5. Any
    // other id gives a zero offset.
    const Vec3 offset = (_idButton >= 0 && _idButton < 6) ? kOffsets[_idButton] : Vec3(0);
    if (ui) SetActive(ui->ButtonReturnRotation, true);
    // The core is itself in listBlocks, so the loop moves it together with the rest and it needs
    // no step of its own.
    if (CoreSelected()) {
        for (auto& ref : listBlocks)
            if (ConnectionPoints* b = ref.Get()) b->transform()->SetPosition(b->transform()->position() + offset);
    } else {
        createBlock->SetPosition(createBlock->position() + offset);
    }
    // Started after the whole move, so the tests see the blocks in their new places.
    CheckMovedBlocks();
    PlaceGizmo();
    if (auto* orbit = GetComponent<CameraOrbitApi>(); orbit && orbit->pointTarget && createBlock)
        orbit->pointTarget->SetPosition(createBlock->position());
}

void Building::RotationBlock(int _idButton) {
    EditorScreenApi* ui = uIgame.Get();
    if (!createBlock || (ui && IsActive(ui->PanelBlockSetting))) return;
    SndChangePoint();
    Transform* block = createBlock.Get();
    // The gizmo is the pivot. Without one in the scene its place is the block's gizmo point, with world axes.
    Vec3 pivot = block->position();
    Vec3 axes[3] = {Vec::right, Vec::up, Vec::forward};
    RotationPointerApi* pointerApi = ui ? ui->GetRotationPointer() : nullptr;
    Transform* gizmo = pointerApi ? pointerApi->transform() : nullptr;
    if (gizmo) {
        // Copied once before turning, so each block of the machine turns about the same point and
        // axis and the blocks keep their places relative to each other.
        pivot = gizmo->position();
        axes[0] = gizmo->right();
        axes[1] = gizmo->up();
        axes[2] = gizmo->forward();
    } else if (ConnectionPoints* cp = cpScript.Get(); cp && cp->PointerRot) {
        pivot = cp->PointerRot->position();
    }
    // The core carries the machine: turning it alone would leave every other block standing where it was, joined
    // to nothing at play, and undo after a move of the core must bring the whole machine back.
    const bool core = CoreSelected();
    // Ids 0, 1 and 2 turn 45 degrees about the right, up and forward axis; eight presses of one
    // make a full turn. Id 3 is undo.
    if (_idButton >= 0 && _idButton <= 2) {
        if (core) {
            for (auto& ref : listBlocks)
                if (ConnectionPoints* b = ref.Get()) b->transform()->RotateAround(pivot, axes[_idButton], 45.0f);
        } else {
            block->RotateAround(pivot, axes[_idButton], 45.0f);
        }
        if (ui) SetActive(ui->ButtonReturnRotation, true);
    } else if (_idButton == 3) {
        if (core)
            for (const BlockPose& pose : machineAtSelection_)
                if (ConnectionPoints* b = pose.block.Get())
                    b->transform()->SetPositionAndRotation(pose.position, pose.rotation);
        // Also runs for the core, after the machine has been restored, and puts the selected block
        // at its stored pose.
        block->SetEulerAngles(lastRotBlock);
        block->SetPosition(lastPosBlock);
        if (ui) SetActive(ui->ButtonReturnRotation, false);
        PlaceGizmo();  // back with the block, after a move
    }
    CheckMovedBlocks();
}

bool Building::CoreSelected() const {
    const ConnectionPoints* cp = cpScript.Get();
    return cp && cp->typeBlock == BlockType::Core;
}

void Building::CheckMovedBlocks() {
    if (!CoreSelected()) {
        // Number 0 marks the check of the selected block itself, which starts a new verdict in
        // RunCollisionCheck.
        StartRoutine(CheckCollisionBlock(cpScript, 0));
        return;
    }
    // The index goes along as the number. The core at 0 is started first and resets the verdict,
    // and the others add to it.
    for (int i = 0; i < static_cast<int>(listBlocks.size()); ++i)
        if (listBlocks[i]) StartRoutine(CheckCollisionBlock(listBlocks[i], i));
}

Routine Building::CheckCollisionBlock(Ref<ConnectionPoints> block, int number) {
    // Quick moves leave several checks waiting at once, and a block may appear in more than one.
    // The id lets each routine find its own entry.
    const int id = ++lastCheckId_;
    pendingChecks_.push_back({id, block, number});
    co_await Wait(0.1f);
    // Confirm may have run it already.
    auto it = std::find_if(pendingChecks_.begin(), pendingChecks_.end(),
                           [id](const PendingCheck& p) { return p.id == id; });
    if (it == pendingChecks_.end()) co_return;
    // Removed before the test, so that settling cannot run the same check again.
    pendingChecks_.erase(it);
    RunCollisionCheck(block.Get(), number);
}

void Building::SettleCollisionChecks() {
    // In the order they were started: a whole-machine test begins with the core.
    std::vector<PendingCheck> due;
    // The list is emptied first. Routines that wake later find no entry and end, so each check
    // runs once.
    due.swap(pendingChecks_);
    for (const PendingCheck& p : due) RunCollisionCheck(p.block.Get(), p.number);
}

void Building::RunCollisionCheck(ConnectionPoints* cp, int number) {
    if (!cp) return;
    // Confirmed or deleted within the wait: the result would colour a block no longer edited and speak for
    // the next selection.
    ConnectionPoints* selected = cpScript.Get();
    // Check 0 is valid only if its own block is still selected; the others only if the core at
    // entry 0 is.
    ConnectionPoints* moved = number == 0 ? cp : (listBlocks.empty() ? nullptr : listBlocks[0].Get());
    if (!selected || selected != moved) return;
    // The block's own collider is off for the length of the test, so it is not there to be met as
    // an obstacle, and comes back on at the end.
    SetCollider(cp->transform(), false);
    const bool hit = cp->CollisionCheck();
    // A whole-machine move tests every block, the core first: it collides when any of them does.
    intersectionBlock = number == 0 ? hit : (intersectionBlock || hit);
    if (hit) cp->ChangeMaterial(ConnectionPoints::kRed);
    else if (number != 0) cp->DefaultMaterial();
    else cp->ChangeMaterial(ConnectionPoints::kGreen);
    SetCollider(cp->transform(), true);
}

void Building::CloseEditPanels(bool cameraEnabled) {
    ActivePanels(true, true, false);
    EditorScreenApi* ui = uIgame.Get();
    if (!ui) return;
    if (RotationPointerApi* gizmo = ui->GetRotationPointer()) gizmo->PointerOffOn(false);
    SetCameraEnabled(ui->CameraPointEditBlock, cameraEnabled);
    SetActive(ui->PanelBlockSetting, false);
}

void Building::EditBlock(int _idButton) {
    SndChangePoint();
    EditorScreenApi* ui = uIgame.Get();
    // Button 0 confirms, 1 opens the settings and 2 deletes.
    switch (_idButton) {
        case 2: {
            if (!createBlock) return;
            if (!CoreSelected()) {
                // The block is about to go, so checks waiting for it are dropped instead of
                // settled.
                pendingChecks_.clear();
                CloseEditPanels(true);
                Destroy(createBlock->gameObject());
                createBlock = nullptr;
                editingBlock = false;
                cpScript = nullptr;
                createNameBlock.clear();
                // The deleted block is still listed at this point; the routine drops its entry
                // once the reference has become empty.
                StartRoutine(CheckNull());
            } else {
                // Letting go of the core waits for its verdict as confirm does.
                SettleCollisionChecks();
                if (!intersectionBlock) {
                    // The core is never deleted: delete only lets go of it.
                    CloseEditPanels(true);
                    cpScript->DefaultMaterial();
                    createBlock = nullptr;
                    editingBlock = false;
                    cpScript = nullptr;
                    createNameBlock.clear();
                }
            }
            SetBlockSettingShortcut(false);
            break;
        }
        case 1: {
            if (!ui) return;
            ui->OffEditPanel();
            SetActive(ui->PanelBlockSetting, true);
            if (Text* title = ui->TextSettingBlockName.Get(); title && createBlock)
                title->SetText(ui->BlockName(createBlock->gameObject()->name));
            CheckSettickBclok();
            break;
        }
        case 0: {
            // A move made just now is judged where it put the block, not by the test before it.
            SettleCollisionChecks();
            // A colliding block stays selected with its panels open until it is moved clear,
            // undone or deleted.
            if (intersectionBlock) return;
            editingBlock = false;
            if (ConnectionPoints* cp = cpScript.Get()) {
                cp->DefaultMaterial();
                cpScript = nullptr;
                createBlock = nullptr;
                createNameBlock.clear();
            }
            CloseEditPanels(false);
            SetBlockSettingShortcut(false);
            break;
        }
        default: break;
    }
}

void Building::ActivePanels(bool _boxLimiter, bool _panelBlocks, bool _panelEditBlock) {
    EditorScreenApi* ui = uIgame.Get();
    if (!ui) return;
    // In mode 0 the building limiter and the progress bar take turns: one shows while the other is
    // hidden. In other modes both are left alone.
    if (modeGame_ == 0) {
        SetActive(ui->BoxLimiter, _boxLimiter);
        SetActive(ui->pointer, _boxLimiter);
        if (Image* fill = ui->ProgresLevelFill.Get(); fill && fill->transform()->parent())
            fill->transform()->parent()->gameObject()->SetActive(!_boxLimiter);
    }
    SetActive(ui->PanelBlocks, _panelBlocks);
    SetActive(ui->buttonsSaveDel, _panelBlocks);
    SetActive(ui->PanelEditBlock, _panelEditBlock);
    // The rotation gizmo belongs to editing, so it follows the edit panel in each mode.
    if (RotationPointerApi* gizmo = ui->GetRotationPointer()) gizmo->gameObject()->SetActive(_panelEditBlock);
    SetActive(ui->PanelCompleteLevel, false);
}

void Building::DeleteAllBlocks() {
    SndChangePoint();
    if (listBlocks.empty()) return;
    cpScript = listBlocks[0];
    // Entry 0 is the core and survives; it goes back to the origin without rotation, ready for a
    // new machine.
    for (size_t i = 1; i < listBlocks.size(); ++i)
        if (ConnectionPoints* b = listBlocks[i].Get()) Destroy(b->gameObject());
    // Cutting the list here drops the destroyed blocks at once, with no need to wait for
    // CheckNull.
    listBlocks.resize(1);
    if (ConnectionPoints* core = listBlocks[0].Get())
        core->transform()->SetPositionAndRotation(Vec3(0), QuatIdentity());
}

void Building::CheckMapBorders() {
    if (listBlocks.empty() || !listBlocks[0]) return;
    EditorScreenApi* ui = uIgame.Get();
    // The core's position stands for the whole machine.
    const Vec3 p = listBlocks[0]->transform()->position();
    // The limits are 2000 to either side on x and z, and 2500 upward on y. There is no lower limit
    // on y.
    if (std::abs(p.x) <= 2000.0f && p.y <= 2500.0f && std::abs(p.z) <= 2000.0f) {
        // The markers are switched off only on the way back inside, not in each frame spent there.
        if (borderEnable[0] || borderEnable[1] || borderEnable[2]) {
            borderEnable = {false, false, false};
            if (ui) {
                SetMarkers(ui->BorderX, false);
                SetMarkers(ui->BorderY, false);
                SetMarkers(ui->BorderZ, false);
            }
        }
        return;
    }
    // One axis is handled per frame. At x = 2100 and z = 2100 the x marker appears first and the z
    // marker in the next frame. A marker stays until the core is back within all limits. Marker 0
    // is the positive side, 1 the negative.
    if (!borderEnable[0] && std::abs(p.x) > 2000.0f) {
        borderEnable[0] = true;
        if (ui) ShowMarker(ui->BorderX, p.x > 0 ? 0 : 1);
    } else if (p.y > 2500.0f && !borderEnable[1]) {
        borderEnable[1] = true;
        if (ui) {
            ShowMarker(ui->BorderY, 0);
            ShowMarker(ui->BorderY, 1);
        }
    } else if (!borderEnable[2] && std::abs(p.z) > 2000.0f) {
        borderEnable[2] = true;
        if (ui) ShowMarker(ui->BorderZ, p.z > 0 ? 0 : 1);
    }
}

// True brings back the editing view and false sets up play: the control buttons appear as the
// camera movement and the joystick are switched off.
void Building::SetCameraForPlay(bool editor) {
    if (auto* orbit = GetComponent<CameraOrbitApi>()) {
        if (orbit->pointTarget) orbit->pointTarget->SetLocalPosition(Vec3(0));
        orbit->cameraMove = editor;
    }
    if (ButtonControlApi* input = ButtonControlApi::scr.Get())
        if (GameObject* stick = input->MoveJoystickObject()) stick->SetActive(editor);
    if (EditorScreenApi* ui = uIgame.Get()) SetActive(ui->ControlButtons, !editor);
}

void Building::Play() {
    if (!CheckResolution()) return;
    SndChangePoint();
    EditorScreenApi* ui = uIgame.Get();
    auto showPlaySprite = [ui](size_t i) {
        if (!ui || i >= ui->spriteButtonPlay.size()) return;
        if (Image* img = ui->buttonPlay.Get()) {
            img->SetSprite(ui->spriteButtonPlay[i]);
            img->SetNativeSize();
        }
    };
    // One button does both jobs. checkBlocksConnect turns true when the blocks are connected, so
    // it tells a start from a stop.
    if (!checkBlocksConnect) {
        // Empty entries go after 0.1 s, before MechanismStart stores the poses at 0.5 s. The
        // stored poses are matched to listBlocks by index, so a gap left in the list would shift
        // them.
        StartRoutine(CheckNull());
        StartRoutine(MechanismStart());
        playGame_ = true;
        showPlaySprite(1);
        if (MissionApi* m = mission.Get()) m->TaskOff();
        timeMission = 0;
        return;
    }

    playGame_ = false;
    checkBlocksConnect = false;
    // Counting the stop lets a start that is still waiting notice that it is out of date.
    ++playStops_;
    showPlaySprite(0);
    if (MissionApi* m = mission.Get()) m->DefaultObjects();
    missionComplete = false;
    for (size_t i = 0; i < listBlocks.size(); ++i) {
        ConnectionPoints* b = listBlocks[i].Get();
        if (!b) continue;
        // Reset before the pose is set, so the stored pose has the last word.
        b->DefaultParameters();
        // A block without a stored pose is reset but stays where it is.
        if (i < blocksPos.size()) {
            b->transform()->SetPosition(blocksPos[i]);
            b->transform()->SetEulerAngles(blocksRot[i]);
        }
    }
    blocksPos.clear();
    blocksRot.clear();
    ActivePanels(true, true, false);
    SetCameraForPlay(true);
    if (ui) {
        ui->SetReplaceGame(ui->GetReplaceGame() + 1);
        // The counter runs 1, 2, 3 and falls back to 0, so each third stop asks for an
        // interstitial.
        if (ui->GetReplaceGame() >= 3) {
            ui->SetReplaceGame(0);
            if (AdvertisingApi* ads = AdvertisingApi::AdsBuild.Get()) ads->ShowInterstitial();
            ui->StartRoutine(ui->ChecAds(false));
        }
    }
}

void Building::CheckNullBlock() { StartRoutine(CheckNull()); }

Routine Building::CheckNull() {
    // The pause gives blocks destroyed just now time to become empty references, which is what the
    // sweep looks for.
    co_await Wait(0.1f);
    std::erase_if(listBlocks, [](const Ref<ConnectionPoints>& b) { return !b; });
}

Routine Building::MechanismStart() {
    ActivePanels(false, false, false);
    SetCameraForPlay(false);
    blocksPos.clear();
    blocksRot.clear();
    const int run = playStops_;
    // The half second leaves room for CheckNull to finish and for a stop to be counted before
    // anything is stored.
    co_await Wait(0.5f);
    if (run != playStops_) co_return;

    // Poses are taken while the machine still stands as it was built; once the bodies are free,
    // physics changes them.
    for (auto& ref : listBlocks)
        if (ConnectionPoints* b = ref.Get()) {
            blocksPos.push_back(b->transform()->position());
            blocksRot.push_back(b->transform()->eulerAngles());
        }
    // Connecting comes before the bodies are released. Freed first, the blocks could drift apart
    // before they are joined.
    CheckBlockConnectWithCabina();
    co_await EndOfFrame();

    // A stop during the frame's wait clears the flag; the bodies must then stay as the stop left
    // them.
    if (!checkBlocksConnect) co_return;
    for (auto& ref : listBlocks)
        if (ConnectionPoints* b = ref.Get())
            if (auto* rb = b->GetComponent<Rigidbody>()) rb->isKinematic = false;
}

void Building::CheckBlockConnectWithCabina() {
    // A second call during play does nothing, so blocks are not connected twice.
    if (checkBlocksConnect) return;
    checkBlocksConnect = true;
    PointIndex index;
    // Built once from the complete list before any block searches it. Without neighbourIndex each
    // block gets null instead.
    if (neighbourIndex) index.Build(listBlocks);
    // The index is a local that ends with this call, so CheckConnect may use the pointer only
    // while it runs.
    for (size_t i = 0; i < listBlocks.size(); ++i)
        if (ConnectionPoints* b = listBlocks[i].Get()) b->CheckConnect(neighbourIndex ? &index : nullptr);
}

}  // namespace game
