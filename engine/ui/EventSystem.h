#pragma once
// Pointer events for the UI and for world objects under a camera's physics raycaster. Each frame, after the
// input phase, every pointer (the mouse, or each touch) is cast into the screen; the objects hit receive
// pointer down / up / click and drag, handled by the first object up the hierarchy that takes the event.
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

namespace engine {

class Camera;
class Graphic;

struct RaycastResult {
    Ref<GameObject> gameObject;
    int layer = 0;
    bool isUi = true;           // false: a world object's collider under a physics raycaster
    float distance = 0;         // world objects: along the camera ray; UI: 0
    Vec2 screenPosition{0, 0};
    Vec3 worldPosition{0, 0, 0};
    Vec3 worldNormal{0, 0, 0};
    Ref<Camera> camera;         // the event's camera (null for screen canvases, or once destroyed)
    int sortingOrder = 0;       // of the canvas
    int depth = 0;              // drawing position within its canvas; higher is in front
    bool isValid() const { return gameObject.Get() != nullptr; }
};

// Which pointer an event comes from: the mouse, or a touch by its finger id (0, 1, ...).
enum class PointerId : int { Mouse = -1 };
constexpr PointerId TouchPointer(int fingerId) { return static_cast<PointerId>(fingerId); }
constexpr bool IsTouch(PointerId id) { return id != PointerId::Mouse; }

class PointerEventData {
public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };

    PointerId pointerId = PointerId::Mouse;
    InputButton button = InputButton::Left;
    Vec2 position{0, 0};
    Vec2 delta{0, 0};
    Vec2 pressPosition{0, 0};
    Vec2 scrollDelta{0, 0};  // wheel notches
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Ref<GameObject> pointerEnter;
    Ref<GameObject> pointerPress;
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    double clickTime = 0;
    bool used = false;
    std::vector<Ref<GameObject>> hovered;

    void Use() { used = true; }
    const Camera* pressEventCamera() const;
    const Camera* enterEventCamera() const;
    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

// Handlers: a component derives from the interfaces of the events it wants.
struct IPointerEnterHandler { virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData&) = 0; };
struct IPointerExitHandler { virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData&) = 0; };
struct IPointerDownHandler { virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData&) = 0; };
struct IPointerUpHandler { virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData&) = 0; };
struct IPointerClickHandler { virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData&) = 0; };
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData&) = 0;
};
struct IBeginDragHandler { virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData&) = 0; };
struct IDragHandler { virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData&) = 0; };
struct IEndDragHandler { virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData&) = 0; };
struct IScrollHandler { virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData&) = 0; };
struct ISelectHandler { virtual ~ISelectHandler() = default; virtual void OnSelect() = 0; };
struct IDeselectHandler { virtual ~IDeselectHandler() = default; virtual void OnDeselect() = 0; };

// Lets world objects under this camera take pointer events through their colliders.
class PhysicsRaycaster final : public Component {
    RIGSMITH_COMPONENT(PhysicsRaycaster)
public:
    int eventMask = ~0;  // layers that take events (and the camera's culling mask)
    float maxRayIntersections = 0;  // unused; kept for scene files that name it
    void Reflect(Reflector& r) override { r("eventMask", eventMask); }
};

class EventSystem {
public:
    static EventSystem& Get();
    static EventSystem* current() { return &Get(); }

    int pixelDragThreshold = 10;  // pixels the pointer moves before a press becomes a drag
    bool sendEvents = true;

    // Everything under a screen point, front to back: screen canvases (top canvas and topmost graphic first),
    // then world objects by distance from their camera.
    std::vector<RaycastResult> RaycastAll(Vec2 screenPoint) const;
    void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const;
    // Whether the pointer (-1 the mouse, or a finger id) is over a UI graphic.
    bool IsPointerOverGameObject(PointerId pointerId = PointerId::Mouse) const;

    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(GameObject* go);

    // One frame of pointer processing (the UI layer calls it after the input phase).
    void Process();
    // Forgets pointers and selection (scene changes, tests).
    void Reset();
    // Makes the runtime run layout and pointer processing each frame (the UI layer does it at start).
    static void Install();

    const std::map<PointerId, PointerEventData>& pointers() const { return pointers_; }

private:
    EventSystem() = default;
    void ProcessPointer(PointerEventData& data, bool pressed, bool released, Vec2 position);
    void HandleEnterExit(PointerEventData& data, GameObject* newEnter);
    std::map<PointerId, PointerEventData> pointers_;
    Ref<GameObject> selected_;
};

// Event delivery helpers.
namespace ExecuteEvents {
// The first object from `start` up the hierarchy with an active handler of H; null when none.
template <class H>
GameObject* GetEventHandler(GameObject* start);
// Calls `fn` on every active H of `go`; false when it has none.
template <class H, class F>
bool Execute(GameObject* go, F&& fn);
// Execute on GetEventHandler<H>(start); returns the object that took it.
template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* start, F&& fn);
}  // namespace ExecuteEvents

namespace ExecuteEvents {
template <class H>
bool HasHandler(GameObject* go) {
    if (!go || !go->activeInHierarchy()) return false;
    for (auto& c : go->components())
        if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
    return false;
}
template <class H>
GameObject* GetEventHandler(GameObject* start) {
    for (Transform* t = start ? start->transform() : nullptr; t; t = t->parent())
        if (HasHandler<H>(t->gameObject())) return t->gameObject();
    return nullptr;
}
template <class H, class F>
bool Execute(GameObject* go, F&& fn) {
    if (!go || !go->activeInHierarchy()) return false;
    // Handlers may add components or destroy the object; walk a snapshot by id.
    std::vector<Ref<Component>> targets;
    for (auto& c : go->components())
        if (dynamic_cast<H*>(c.get())) targets.emplace_back(c.get());
    bool any = false;
    for (auto& r : targets) {
        Component* c = r.Get();
        if (!c || !c->isActiveAndEnabled()) continue;
        fn(*dynamic_cast<H*>(c));
        any = true;
    }
    return any;
}
template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* start, F&& fn) {
    GameObject* go = GetEventHandler<H>(start);
    if (go) Execute<H>(go, fn);
    return go;
}
}  // namespace ExecuteEvents

}  // namespace engine
