/*
 * Turns mouse and touch input into UI events once per frame. Process() lays out the canvases and
 * hands each finger, or the mouse when no finger is down, to ProcessPointer(), which raycasts,
 * takes the front hit and runs the press, drag and release handlers. State that spans frames, such
 * as the pressed, dragged and hovered objects, lives in one PointerEventData per pointer in
 * pointers_, and the selection is shared by all pointers. Handlers may destroy objects, so much of
 * the code holds Ref handles and looks them up again after a call.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <set>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/WorldRaycast.h"

namespace engine {

EventSystem& EventSystem::Get() {
    static EventSystem es;
    return es;
}

namespace {
// Layout and pointer events run right after the input phase, so a press is seen the frame it happens.
class UiInputSystem final : public EngineSystem {
public:
    void OnInput() override { EventSystem::Get().Process(); }
    // Laid out a second time before drawing, because code that runs after the input phase may have
    // moved or resized things.
    void OnRender() override { Canvas::ForceUpdateCanvases(); }
    // Pointers and selection refer to objects of the scene that is going away.
    void OnSceneUnloading() override { EventSystem::Get().Reset(); }
};
}  // namespace

void EventSystem::Install() {
    // Static, because the runtime is given its address and uses it after Install() has returned.
    static UiInputSystem system;
    Input::Install();  // the input phase first
    Runtime::Get().AddSystem(&system);
}

// State is dropped silently: no pointer-up, exit, end-drag or deselect handler runs.
void EventSystem::Reset() {
    pointers_.clear();
    selected_ = nullptr;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vec2 screenPoint) const {
    PointerEventData d;
    d.position = screenPoint;
    std::vector<RaycastResult> out;
    RaycastAll(d, out);
    return out;
}

// Fills the results front to back, with UI hits before world hits, so the first entry is what the
// pointer acts on. An object that fails a test is passed over and does not hide what lies behind
// it.
void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const {
    results.clear();
    const Vec2 p = data.position;
    // Screen canvases, top canvas first, topmost graphic first.
    std::vector<Canvas*> canvases = Canvas::RootCanvases();
    // RootCanvases() and GraphicsInDrawOrder() both go back to front, so both are walked in
    // reverse.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* canvas = *it;
        std::vector<Graphic*> graphics = canvas->GraphicsInDrawOrder();
        for (int i = int(graphics.size()) - 1; i >= 0; --i) {
            Graphic* g = graphics[size_t(i)];
            if (!g->raycastTarget) continue;
            RectTransform* rt = g->rectTransform();
            if (!rt) continue;
            Vec2 local;
            if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, p, nullptr, local)) continue;
            if (!g->HitTest(local)) continue;
            Rect clip;
            // The clip rectangle is in screen coordinates, so it is tested against the screen
            // point and not the local one. It is read only when the function reports that
            // something clips.
            if (UiClipRectOf(g->gameObject(), clip) && !clip.Contains(p)) continue;
            if (!CanvasGroup::BlocksRaycastsOf(g->gameObject())) continue;
            RaycastResult r;
            r.gameObject = g->gameObject();
            r.layer = g->gameObject()->layer();
            r.isUi = true;
            r.screenPosition = p;
            // The hit point is the local point on the graphic's plane, taken back to world space.
            r.worldPosition = g->transform()->TransformPoint({local.x, local.y, 0});
            r.worldNormal = g->transform()->rotation() * Vec::back;
            r.sortingOrder = canvas->sortingOrder;
            // The index in drawing order: a larger depth was drawn later, within the same canvas.
            r.depth = i;
            results.push_back(r);
        }
    }
    // World objects under cameras with a physics raycaster: the camera drawn last (highest depth) first.
    std::vector<Camera*> cams;
    for (Camera* c : Camera::allCameras()) {
        // A camera that renders to a texture does not show its picture at this screen point, so it
        // takes no part.
        if (!c->isActiveAndEnabled() || c->targetTexture) continue;
        auto* pr = c->GetComponent<PhysicsRaycaster>();
        if (!pr || !pr->isActiveAndEnabled()) continue;
        cams.push_back(c);
    }
    // A stable sort keeps cameras of equal depth in the order allCameras() gave.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth > b->depth; });
    for (Camera* c : cams) {
        Vec4 pr = c->pixelRect();
        // x and y are the corner, z and w the width and height. The far edges are excluded, so
        // with two cameras side by side, 0 to 400 and 400 to 800, a point at x = 400 belongs to
        // the second alone.
        if (p.x < pr.x || p.y < pr.y || p.x >= pr.x + pr.z || p.y >= pr.y + pr.w) continue;
        Ray ray = c->ScreenPointToRay(p);
        // An object must be on a layer that the camera draws and that the raycaster accepts.
        int mask = c->cullingMask & c->GetComponent<PhysicsRaycaster>()->eventMask;
        // The ray is as long as the visible depth: near 1 and far 101 give 100 units.
        float dist = c->farClipPlane - c->nearClipPlane;
        for (const WorldRayHit& h : RaycastWorld(ray.origin, ray.direction, dist, mask)) {
            if (!h.gameObject) continue;
            RaycastResult r;
            r.gameObject = h.gameObject;
            r.layer = h.gameObject->layer();
            r.isUi = false;
            r.distance = h.distance;
            r.screenPosition = p;
            r.worldPosition = h.point;
            r.worldNormal = h.normal;
            r.camera = c;
            results.push_back(r);
        }
    }
}

// The press raycast is kept for the whole drag: its camera may be gone by a later frame.
const Camera* PointerEventData::pressEventCamera() const { return pointerPressRaycast.camera.Get(); }
// Follows the latest raycast, so it can change from frame to frame. It is null over UI, because
// only world hits record a camera.
const Camera* PointerEventData::enterEventCamera() const { return pointerCurrentRaycast.camera.Get(); }

// Answers from the raycast of the last processed frame instead of casting again. World hits give
// false, as does a pointer that is not tracked, such as a finger already lifted.
bool EventSystem::IsPointerOverGameObject(PointerId pointerId) const {
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end()) return false;
    const RaycastResult& r = it->second.pointerCurrentRaycast;
    return r.isValid() && r.isUi;
}

// Deselects the old object, then selects the new one; null just clears the selection.
void EventSystem::SetSelectedGameObject(GameObject* go) {
    if (selected_ == go) return;
    GameObject* old = selected_.Get();
    Ref<GameObject> now(go);
    // Stored before any handler runs, so OnDeselect already sees the new selection, and selecting
    // the same object again from there returns at once.
    selected_ = now;
    ExecuteEvents::Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    // The deselected one may have destroyed the new one, or selected something else.
    if (!now || !(selected_ == now)) return;
    ExecuteEvents::Execute<ISelectHandler>(now.Get(), [](ISelectHandler& h) { h.OnSelect(); });
}

// Compares the new object and its parents with the objects hovered so far. Moving from button A to
// button B in the same panel sends exit to A and enter to B, while the panel gets neither.
void EventSystem::HandleEnterExit(PointerEventData& data, GameObject* newEnter) {
    GameObject* oldEnter = data.pointerEnter.Get();
    // Null to null must go on: the entered object may have been destroyed while its parents are
    // still listed as hovered and are owed an exit.
    if (oldEnter == newEnter && newEnter) return;
    // Exit and enter handlers may destroy any object of either chain: hold handles and re-check each.
    Ref<GameObject> enterRef(newEnter);
    std::vector<Ref<GameObject>> newChain;
    for (Transform* t = newEnter ? newEnter->transform() : nullptr; t; t = t->parent())
        newChain.emplace_back(t->gameObject());
    auto inNew = [&](GameObject* g) {
        return std::any_of(newChain.begin(), newChain.end(), [g](const Ref<GameObject>& r) { return r == g; });
    };
    // Leave the old objects that are not above the new one.
    std::vector<Ref<GameObject>> still;
    for (auto& h : data.hovered) {
        GameObject* g = h.Get();
        if (!g) continue;
        if (inNew(g)) {
            still.push_back(h);
            continue;
        }
        ExecuteEvents::Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
    }
    // Replaces the list before the enter handlers run; objects that were destroyed or left are
    // gone from it.
    data.hovered = still;
    data.pointerEnter = enterRef;
    // The chain was collected from the object upward, so walking it backward enters parents before
    // children.
    for (auto it = newChain.rbegin(); it != newChain.rend(); ++it) {
        GameObject* g = it->Get();
        if (!g) continue;
        bool already = std::any_of(data.hovered.begin(), data.hovered.end(), [&](const Ref<GameObject>& h) { return h == g; });
        if (already) continue;
        // Recorded before its handler runs, so an exit can follow later whatever the handler does.
        data.hovered.emplace_back(g);
        ExecuteEvents::Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& x) { x.OnPointerEnter(data); });
    }
}

// Advances one pointer by one frame. Both flags may be set, in which case the press and the
// release are handled in this one call, as for a touch first seen when it ends.
void EventSystem::ProcessPointer(PointerEventData& data, bool pressed, bool released, Vec2 position) {
    using namespace ExecuteEvents;
    // Must be computed before the stored position is overwritten on the next line.
    data.delta = position - data.position;
    data.position = position;
    data.scrollDelta = {0, 0};
    data.used = false;
    std::vector<RaycastResult> hits;
    RaycastAll(data, hits);
    data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    GameObject* current = data.pointerCurrentRaycast.gameObject.Get();

    if (pressed) {
        data.eligibleForClick = true;
        // The jump to the place of the press is not movement, so it must not feed a drag.
        data.delta = {0, 0};
        data.dragging = false;
        data.useDragThreshold = true;
        data.pressPosition = position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        // A press elsewhere ends the selection (an input field loses focus).
        if (GetEventHandler<ISelectHandler>(current) != selected_.Get()) SetSelectedGameObject(nullptr);
        // A finger has no hover before it touches, so the press itself has to send its enter
        // events.
        if (data.pointerEnter.Get() != current) HandleEnterExit(data, current);
        GameObject* newPressed = ExecuteHierarchy<IPointerDownHandler>(current, [&](IPointerDownHandler& h) {
            h.OnPointerDown(data);
        });
        // With no pointer-down handler up the hierarchy, the object that would take the click
        // counts as pressed, so a plain click handler still works.
        if (!newPressed) newPressed = GetEventHandler<IPointerClickHandler>(current);
        if (newPressed && newPressed == data.pointerPress.Get() && Time::realtimeSinceStartup - data.clickTime < 0.3)
            ++data.clickCount;
        else
            data.clickCount = 1;
        data.clickTime = Time::realtimeSinceStartup;
        data.pointerPress = newPressed;
        data.rawPointerPress = current;
        // Chosen at the press and kept while held, so the drag goes on after the pointer leaves
        // the object.
        data.pointerDrag = GetEventHandler<IDragHandler>(current);
        if (GameObject* d = data.pointerDrag.Get())
            Execute<IInitializePotentialDragHandler>(d, [&](IInitializePotentialDragHandler& h) {
                h.OnInitializePotentialDrag(data);
            });
    }

    if (!released) {
        // Hover follows the mouse while it moves, held or not. A finger's hover changes only at
        // press and release. The press branch has already updated it, hence the test.
        if (data.pointerId == PointerId::Mouse && !pressed) HandleEnterExit(data, current);
        // Drag while held.
        if (GameObject* d = data.pointerDrag.Get()) {
            if (!data.dragging) {
                Vec2 moved = data.position - data.pressPosition;
                float th = float(pixelDragThreshold);
                // Compares squares to avoid a root. With a threshold of 10, a move of (6, 8) gives
                // 36 + 64 = 100 and starts the drag, while (6, 7) gives 85 and does not.
                if (!data.useDragThreshold || glm::dot(moved, moved) >= th * th) {
                    Execute<IBeginDragHandler>(d, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
                    data.dragging = true;
                }
            }
            // The dragged object is looked up again, because OnBeginDrag may have destroyed it.
            if (data.dragging && data.IsPointerMoving() && (d = data.pointerDrag.Get())) {
                // A drag handled by another object, say a scroll view around the pressed button,
                // takes the pointer over: the button gets its pointer-up now and no click later.
                // If the same object handles both, it stays pressed and can still be clicked on
                // release.
                if (data.pointerPress.Get() != d) {
                    if (GameObject* p = data.pointerPress.Get())
                        Execute<IPointerUpHandler>(p, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
                    data.eligibleForClick = false;
                    data.pointerPress = nullptr;
                    data.rawPointerPress = nullptr;
                }
                Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(data); });
            }
        }
        return;
    }

    // Release.
    if (GameObject* p = data.pointerPress.Get())
        Execute<IPointerUpHandler>(p, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    // A click needs the release to land on the object that took the press. Pressing A and
    // releasing over B sends A its pointer-up and clicks neither.
    GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(current);
    if (GameObject* p = data.pointerPress.Get(); p && p == clickHandler && data.eligibleForClick)
        Execute<IPointerClickHandler>(p, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    data.eligibleForClick = false;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
    // End-drag comes after pointer-up and click, and only if the threshold was passed and the drag
    // really began.
    if (GameObject* d = data.pointerDrag.Get(); d && data.dragging)
        Execute<IEndDragHandler>(d, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    data.dragging = false;
    data.pointerDrag = nullptr;
    // A lifted finger hovers over nothing, so all its hovered objects get an exit; the mouse stays
    // where it is.
    if (IsTouch(data.pointerId)) HandleEnterExit(data, nullptr);
    else HandleEnterExit(data, current);
}

void EventSystem::Process() {
    // While events are off, pointers keep their state and no handler runs.
    if (!sendEvents) return;
    // Raycasts read the graphics' rectangles, which must be current before the first pointer is
    // handled.
    Canvas::ForceUpdateCanvases();
    std::set<PointerId> seen;
    const int touches = Input::touchCount();
    for (int i = 0; i < touches; ++i) {
        Touch t = Input::GetTouch(i);
        const PointerId id = TouchPointer(t.fingerId);
        seen.insert(id);
        // Checked before operator[] below, which creates the entry.
        bool fresh = pointers_.find(id) == pointers_.end();
        PointerEventData& d = pointers_[id];
        if (fresh) {
            d.pointerId = id;
            // Starting at the current position makes the first delta zero.
            d.position = t.position;
        }
        bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // A touch first seen when it is already over began and ended between two frames; counting
        // it as pressed too lets a quick tap click.
        bool pressed = t.phase == TouchPhase::Began || (ended && fresh);
        ProcessPointer(d, pressed, ended, t.position);
        // Forgotten once released, so the next touch with this finger id starts fresh.
        if (ended) pointers_.erase(id);
    }
    // Fingers that vanished without an end (focus lost, input reset) are released where they were.
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        if (IsTouch(it->first) && !seen.count(it->first)) {
            PointerEventData& d = it->second;
            ProcessPointer(d, false, true, d.position);
            // erase() returns the next entry, as the old iterator is no longer valid.
            it = pointers_.erase(it);
        } else {
            ++it;
        }
    }
    // The mouse, when no finger is on the screen.
    if (touches == 0) {
        bool fresh = pointers_.find(PointerId::Mouse) == pointers_.end();
        PointerEventData& d = pointers_[PointerId::Mouse];
        const Vec2 pos = Input::mousePosition();
        if (fresh) {
            d.pointerId = PointerId::Mouse;
            d.position = pos;
        }
        const bool down = Input::GetMouseButtonDown(0);
        const bool up = Input::GetMouseButtonUp(0);
        if (down && up) {  // pressed and released between two frames
            // Two passes: the release raycasts again and so sees any change the press handlers
            // made.
            ProcessPointer(d, true, false, pos);
            ProcessPointer(d, false, true, pos);
        } else {
            ProcessPointer(d, down, up, pos);
        }
        // Handled after ProcessPointer(), which zeroes scrollDelta and refreshes the raycast used
        // below.
        const float wheel = Input::mouseScrollDelta();
        if (wheel != 0) {
            // One notch up gives y = 10, half a notch down gives -5.
            d.scrollDelta = {0, wheel * 10.0f};  // notches
            // Goes to the nearest scroll handler up the hierarchy, so the wheel works over an item
            // inside a scroll view.
            ExecuteEvents::ExecuteHierarchy<IScrollHandler>(d.pointerCurrentRaycast.gameObject.Get(),
                                                            [&](IScrollHandler& h) { h.OnScroll(d); });
        }
    }
}

}  // namespace engine
