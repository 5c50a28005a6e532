#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Sprite;
class Texture;

// Which texture a run of UI triangles samples.
struct UiTexture {
    enum class Kind { White, Sprite, Glyphs };
    Kind kind = Kind::White;
    std::shared_ptr<Sprite> sprite;    // Kind::Sprite
    std::shared_ptr<Texture> texture;  // Kind::Glyphs: a font's coverage atlas
    bool operator==(const UiTexture& o) const {
        return kind == o.kind && sprite == o.sprite && texture == o.texture;
    }
};

struct UiVertex {
    Vec2 position;  // in the graphic's local space (relative to its pivot)
    Vec2 uv;        // 0..1, v = 0 at the top row of the picture
    Color color;
};

// Triangles of one graphic, split where the texture changes.
struct UiMesh {
    struct Part {
        UiTexture texture;
        std::vector<UiVertex> vertices;
        std::vector<uint32_t> indices;
    };
    std::vector<Part> parts;
    Part& For(const UiTexture& t) {
        if (parts.empty() || !(parts.back().texture == t)) parts.push_back({t, {}, {}});
        return parts.back();
    }
    // A quad from lower-left (x0, y0) to upper-right (x1, y1) with uvs u0..u1 (left to right) and v0..v1 (top to
    // bottom of the picture, so v1 is at y0).
    void AddQuad(const UiTexture& t, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, const Color& c);
    void AddPolygon(const UiTexture& t, const std::vector<UiVertex>& convex);
};

// Anything the UI draws and the event system can hit.
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    void Reflect(Reflector& r) override { r("color", color)("raycastTarget", raycastTarget); }

    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    Canvas* canvas() const;

    // The triangles in local space, before the tint and the canvas groups' alpha are applied.
    virtual void PopulateMesh(UiMesh& mesh) const = 0;
    // Whether `localPoint` (relative to the pivot) hits this graphic; the rectangle by default.
    virtual bool HitTest(Vec2 localPoint) const;

    // Selectables tint the graphic without touching its colour (which code sets freely).
    void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale = true);
    Color tint() const;  // current tint, advanced with the game clock
    Color finalColor() const;  // color x tint x group alpha

protected:
    Graphic() = default;

private:
    Color tintFrom_ = Color::White();
    Color tintTo_ = Color::White();
    double tintStart_ = 0;
    float tintDuration_ = 0;
};

}  // namespace engine
