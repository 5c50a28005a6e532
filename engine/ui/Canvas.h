#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

namespace engine {

class Graphic;

// The root of a screen's UI. A root canvas covers the screen; with ScaleWithScreenSize its units are those of
// the reference resolution, blended between matching the width (0) and the height (1) on a log scale, so a
// layout made for 800 x 600 keeps its proportions on any screen. Children draw in hierarchy order, later on top.
class Canvas final : public Component {
    RIGSMITH_COMPONENT(Canvas)
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

    int sortingOrder = 0;  // canvases draw in this order (then scene order); higher on top
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0.0f;
    float constantScaleFactor = 1.0f;      // for ConstantPixelSize
    float referencePixelsPerUnit = 100.0f;  // sprite pixels per canvas unit at native size

    void Reflect(Reflector& r) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    bool isRootCanvas() const;
    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The canvas size in its own units.
    Vec2 canvasSize() const;
    // Puts the canvas over the whole screen (called by the layout pass).
    void ApplyRootPlacement();

    // Graphics of this canvas that draw, in drawing order (hierarchy order, later on top).
    std::vector<Graphic*> GraphicsInDrawOrder() const;

    // The root canvases of the loaded scenes, in drawing order (back to front).
    static std::vector<Canvas*> RootCanvases();
    // Lays out every canvas now: layout groups, scroll views, sliders, then the transforms. Runs once per frame
    // before drawing; code that reads positions right after changing layouts may call it too.
    static void ForceUpdateCanvases();
};

// Fades and switches off interaction for a subtree.
class CanvasGroup final : public Component {
    RIGSMITH_COMPONENT(CanvasGroup)
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
    void Reflect(Reflector& r) override {
        r("alpha", alpha)("interactable", interactable)("blocksRaycasts", blocksRaycasts)(
            "ignoreParentGroups", ignoreParentGroups);
    }
    // The combined values of the groups above `go` (and on it).
    static float AlphaOf(const GameObject* go);
    static bool InteractableOf(const GameObject* go);
    static bool BlocksRaycastsOf(const GameObject* go);
};

// Clips drawing and pointer hits of its subtree to its rectangle (scroll views).
class RectMask2D final : public Component {
    RIGSMITH_COMPONENT(RectMask2D)
public:
    void Reflect(Reflector&) override {}
};

// Clips like RectMask2D; its own image is drawn only when showMaskGraphic is set.
class Mask final : public Component {
    RIGSMITH_COMPONENT(Mask)
public:
    bool showMaskGraphic = true;
    void Reflect(Reflector& r) override { r("showMaskGraphic", showMaskGraphic); }
};

// The screen rectangle that clips `go` (the intersection of the masks above it); false when nothing clips.
struct Rect;
bool UiClipRectOf(const GameObject* go, Rect& clip);

}  // namespace engine
