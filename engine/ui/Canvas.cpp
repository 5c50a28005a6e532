/*
 * Sizes and places canvases, lists what they draw and answers inherited UI questions. Enabled
 * canvases register themselves in a shared list, from which RootCanvases picks and sorts the
 * active roots. ForceUpdateCanvases lays out the tree under each of those. A nested canvas takes
 * its scale from the root above it, and ApplyRootPlacement writes that scale and the screen
 * position into the root's transform. The CanvasGroup and clipping queries climb from an object
 * through its parents and store nothing.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutController.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Canvas::Reflect(Reflector& r) {
    r("sortingOrder", sortingOrder)("uiScaleMode", uiScaleMode)("referenceResolution", referenceResolution)(
        "matchWidthOrHeight", matchWidthOrHeight)("scaleFactor", constantScaleFactor)(
        "referencePixelsPerUnit", referencePixelsPerUnit);
}

void Canvas::Awake() {
    // Added first, because the placement below reads its pivot.
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
    if (isRootCanvas()) ApplyRootPlacement();
}

// A canvas on any ancestor makes this one nested, even if that ancestor is disabled.
bool Canvas::isRootCanvas() const {
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

float Canvas::scaleFactor() const {
    if (!isRootCanvas()) {
        for (Transform* t = transform()->parent(); t; t = t->parent())
            if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->isRootCanvas()) return c->scaleFactor();
    }
    // A factor of zero or less falls back to 1, which also protects the division in canvasSize.
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1.0f;
    // The logarithms below need positive sizes; a missing screen or reference size gives scale 1.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || Screen::width <= 0 || Screen::height <= 0)
        return 1.0f;
    float logW = std::log2(float(Screen::width) / referenceResolution.x);
    float logH = std::log2(float(Screen::height) / referenceResolution.y);
    float m = Mathf::Clamp01(matchWidthOrHeight);
    // Blending logarithms balances the ratios: twice the reference width and half its height
    // cancel out to 1 at a match of 0.5. A 1920 x 1080 screen with a 960 x 1080 reference gives
    // 2^0.5, about 1.41, at the same match.
    return std::exp2(logW + (logH - logW) * m);
}

Vec2 Canvas::canvasSize() const {
    float s = scaleFactor();
    return {float(Screen::width) / s, float(Screen::height) / s};
}

void Canvas::ApplyRootPlacement() {
    auto* rt = GetComponent<RectTransform>();
    Vec2 pivot = rt ? rt->pivot() : Vec2(0.5f, 0.5f);
    float s = scaleFactor();
    Transform* t = transform();
    // Puts the pivot at its own share of the screen: a centred pivot on 1920 x 1080 lands at (960,
    // 540).
    Vec3 want{pivot.x * float(Screen::width), pivot.y * float(Screen::height), 0};
    // A root canvas sits on the screen, wherever its object is in the scene.
    if (t->parent()) {
        // With a parent the world position is set, so the parent's own placement does not shift
        // the canvas. The setters are skipped when nothing differs.
        if (t->position() != want) t->SetPosition(want);
    } else if (t->localPosition() != want) {
        t->SetLocalPosition(want);
    }
    if (t->localScale() != Vec3(s, s, s)) t->SetLocalScale({s, s, s});
    if (t->rotation() != QuatIdentity()) t->SetRotation(QuatIdentity());
}

namespace {
// The canvases switched on, kept up to date by their OnEnable/OnDisable: the UI asks for the root canvases
// several times a frame, and walking a scene of a few hundred blocks for them cost more than the UI itself.
std::vector<Ref<Canvas>>& EnabledCanvases() {
    static std::vector<Ref<Canvas>> list;
    return list;
}

// Where an object stands in the order of a walk over the scene's roots and their children.
void HierarchyPath(const GameObject* go, std::vector<int>& path) {
    path.clear();
    // Collected from the object up to its root, then reversed so that comparison starts at the
    // root. A parent's path {0} sorts before its child's {0, 2}, and both before {1}.
    for (const Transform* t = go->transform(); t; t = t->parent()) path.push_back(t->GetSiblingIndex());
    std::reverse(path.begin(), path.end());
}
}  // namespace

void Canvas::OnEnable() { EnabledCanvases().emplace_back(this); }

void Canvas::OnDisable() {
    // Also drops references whose canvas is already gone.
    std::erase_if(EnabledCanvases(), [this](const Ref<Canvas>& c) { return c.IsNull() || c.Get() == this; });
}

std::vector<Canvas*> Canvas::RootCanvases() {
    // In the order a walk of the active scene and then the persistent one finds them, then by sorting order.
    struct Entry {
        Canvas* canvas;
        int scene;
        std::vector<int> path;
    };
    Scene* active = &Runtime::Get().activeScene();
    Scene* persistent = &Runtime::Get().persistentScene();
    std::vector<Entry> found;
    auto& list = EnabledCanvases();
    // Must come before the loop, which uses Get() without a null check.
    std::erase_if(list, [](const Ref<Canvas>& c) { return c.IsNull(); });
    for (const Ref<Canvas>& ref : list) {
        Canvas* c = ref.Get();
        GameObject* go = c->gameObject();
        if (!c->enabled() || !go->activeInHierarchy() || !c->isRootCanvas()) continue;
        // Canvases in scenes other than the active and persistent ones are left out.
        const int scene = go->scene() == active ? 0 : go->scene() == persistent ? 1 : -1;
        if (scene < 0) continue;
        found.push_back({c, scene, {}});
        HierarchyPath(go, found.back().path);
    }
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        // Sorting order decides first; scene and hierarchy position break ties, so the result does
        // not depend on the order in which canvases were enabled.
        if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
        if (a.scene != b.scene) return a.scene < b.scene;
        return a.path < b.path;
    });
    std::vector<Canvas*> out;
    out.reserve(found.size());
    for (const Entry& e : found) out.push_back(e.canvas);
    return out;
}

namespace {
// Lists a parent's graphics before its children's and siblings in index order. An inactive object
// hides its whole subtree, and nested canvases are walked like other children.
void CollectGraphics(Transform* t, std::vector<Graphic*>& out) {
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy()) return;
    for (auto& c : go->components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) out.push_back(g);
    for (int i = 0; i < t->childCount(); ++i) CollectGraphics(t->GetChild(i), out);
}

void LayoutTree(Transform* t) {
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy()) return;
    // The object's own rect is applied first, then its layout controllers, and last its children,
    // so a child is reached after its parent has been laid out.
    if (auto* rt = go->GetComponent<RectTransform>()) rt->Apply();
    for (auto& c : go->components())
        if (auto* lc = dynamic_cast<LayoutController*>(c.get()); lc && c->enabled()) lc->ApplyLayout();
    for (int i = 0; i < t->childCount(); ++i) LayoutTree(t->GetChild(i));
}
}  // namespace

std::vector<Graphic*> Canvas::GraphicsInDrawOrder() const {
    std::vector<Graphic*> out;
    CollectGraphics(transform(), out);
    return out;
}

void Canvas::ForceUpdateCanvases() {
    for (Canvas* c : RootCanvases()) LayoutTree(c->transform());
}

// --- CanvasGroup ---

float CanvasGroup::AlphaOf(const GameObject* go) {
    float a = 1.0f;
    for (const Transform* t = go->transform(); t; t = t->parent()) {
        for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            // Alphas multiply up the chain: two groups of 0.5 give 0.25. A group that ignores its
            // parents still counts itself before the climb ends.
            a *= g->alpha;
            if (g->ignoreParentGroups) return a;
        }
    }
    return a;
}

bool CanvasGroup::InteractableOf(const GameObject* go) {
    for (const Transform* t = go->transform(); t; t = t->parent()) {
        for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            // Tested before ignoreParentGroups, so a group that is switched off blocks its content
            // even when it ignores its parents. Disabled groups have no say at all.
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) return true;
        }
    }
    return true;
}

bool CanvasGroup::BlocksRaycastsOf(const GameObject* go) {
    for (const Transform* t = go->transform(); t; t = t->parent()) {
        for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            // Follows the same order as InteractableOf: the nearest enabled group that refuses, or
            // that ignores its parents, settles the answer.
            if (!g->blocksRaycasts) return false;
            if (g->ignoreParentGroups) return true;
        }
    }
    return true;
}

// Intersects the rects of the masking ancestors. Returns false and leaves clip untouched when
// there are none.
bool UiClipRectOf(const GameObject* go, Rect& clip) {
    bool any = false;
    // Starts at the parent, so an object's own mask does not clip the object itself.
    for (const Transform* t = go->transform()->parent(); t; t = t->parent()) {
        GameObject* p = t->gameObject();
        bool masks = false;
        if (auto* m = p->GetComponent<RectMask2D>(); m && m->enabled()) masks = true;
        if (auto* m = p->GetComponent<Mask>(); m && m->enabled()) masks = true;
        if (!masks) continue;
        auto* rt = p->GetComponent<RectTransform>();
        if (!rt) continue;
        Rect r = rt->GetWorldRect();
        if (!any) {
            clip = r;
            any = true;
        } else {
            float x0 = std::max(clip.xMin(), r.xMin()), y0 = std::max(clip.yMin(), r.yMin());
            float x1 = std::min(clip.xMax(), r.xMax()), y1 = std::min(clip.yMax(), r.yMax());
            // Spans of 0..100 and 60..160 leave 60..100, a width of 40. Rects that do not overlap
            // give size 0 rather than a negative one, and the result stays empty through further
            // masks.
            clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
    }
    return any;
}

}  // namespace engine
