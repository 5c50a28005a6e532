/*
 * Turns a sprite or plain colour into the triangles of a rectangle, whole or partly filled.
 * PopulateMesh first shrinks the rectangle to the sprite's aspect if asked, then emits one quad
 * for whole and straight fills, or a fan around the centre for radial ones. Positions and uvs are
 * cut together, so a partial fill uncovers the picture instead of squeezing it.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/resources/Sprite.h"
#include "engine/ui/Canvas.h"

namespace engine {

void Image::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    r("sprite", sprite_)("type", type)("fillMethod", fillMethod)("fillAmount", fillAmount)("fillOrigin", fillOrigin)(
        "fillClockwise", fillClockwise)("preserveAspect", preserveAspect);
}

void Image::SetNativeSize() {
    auto* rt = rectTransform();
    if (!rt || !sprite_ || sprite_->pixelsPerUnit <= 0) return;
    Canvas* c = canvas();
    float refPpu = c ? c->referencePixelsPerUnit : 100.0f;
    // With 100 reference pixels per unit, a 200 pixel wide sprite at 50 pixels per unit becomes
    // 400 wide.
    Vec2 size{float(sprite_->width) * refPpu / sprite_->pixelsPerUnit,
              float(sprite_->height) * refPpu / sprite_->pixelsPerUnit};
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(size);
}

namespace {
// Where a ray from the centre of `r` at `deg` degrees leaves the rectangle.
Vec2 BoundaryPoint(const Rect& r, float deg) {
    Vec2 c = r.center();
    float a = deg * Mathf::Deg2Rad;
    Vec2 d{std::cos(a), std::sin(a)};
    float hx = r.width * 0.5f, hy = r.height * 0.5f;
    // Distance along the ray to the vertical sides; the huge value stands for a ray parallel to
    // them. The nearer of the two crossings is the exit point.
    float tx = std::fabs(d.x) > 1e-6f ? hx / std::fabs(d.x) : 1e30f;
    float ty = std::fabs(d.y) > 1e-6f ? hy / std::fabs(d.y) : 1e30f;
    return c + d * std::min(tx, ty);
}
}  // namespace

void Image::PopulateMesh(UiMesh& mesh) const {
    auto* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    UiTexture tex;
    if (sprite_) {
        tex.kind = UiTexture::Kind::Sprite;
        tex.sprite = sprite_;
        if (preserveAspect && sprite_->width > 0 && sprite_->height > 0 && r.width > 0 && r.height > 0) {
            float spriteAspect = float(sprite_->width) / float(sprite_->height);
            float rectAspect = r.width / r.height;
            // The centre is taken before shrinking, so the picture stays centred. A square sprite
            // in a 200 x 100 rectangle becomes 100 x 100 with 50 free on each side.
            Vec2 c = r.center();
            if (spriteAspect > rectAspect) r.height = r.width / spriteAspect;
            else r.width = r.height * spriteAspect;
            r.x = c.x - r.width * 0.5f;
            r.y = c.y - r.height * 0.5f;
        }
    }
    const Color col = finalColor();
    float fill = Mathf::Clamp01(fillAmount);
    if (type != Type::Filled || fill >= 1.0f) {
        mesh.AddQuad(tex, r.min(), r.max(), {0, 0}, {1, 1}, col);
        return;
    }
    if (fill <= 0.0f) return;
    if (fillMethod == FillMethod::Horizontal) {
        if (fillOrigin == 1) mesh.AddQuad(tex, {r.xMax() - r.width * fill, r.y}, r.max(), {1 - fill, 0}, {1, 1}, col);
        else mesh.AddQuad(tex, r.min(), {r.x + r.width * fill, r.yMax()}, {0, 0}, {fill, 1}, col);
        return;
    }
    // v runs downwards, so filling from the bottom samples 1 - fill to 1, and from the top 0 to
    // fill.
    if (fillMethod == FillMethod::Vertical) {
        if (fillOrigin == 1) mesh.AddQuad(tex, {r.x, r.yMax() - r.height * fill}, r.max(), {0, 0}, {1, fill}, col);
        else mesh.AddQuad(tex, r.min(), {r.xMax(), r.y + r.height * fill}, {0, 1 - fill}, {1, 1}, col);
        return;
    }
    // Radial: a fan from the centre, through every corner the sweep passes.
    static const float kStart[4] = {-90, 0, 90, 180};
    float start = kStart[std::clamp(fillOrigin, 0, 3)];
    float sweep = 360.0f * fill * (fillClockwise ? -1.0f : 1.0f);
    std::vector<float> angles{start};
    float cornerAngles[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 corner{(i == 0 || i == 3) ? r.xMax() : r.x, i < 2 ? r.yMax() : r.y};
        Vec2 d = corner - r.center();
        cornerAngles[i] = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
    }
    for (float ca : cornerAngles) {
        // Offset of the corner along the sweep direction, in [0, 360).
        float off = fillClockwise ? start - ca : ca - start;
        // For a clockwise quarter fill of a square from the bottom (-90), the lower-left corner at
        // -135 has offset 45 and is kept; the lower-right at -45 wraps to 315 and is dropped.
        off = Mathf::Repeat(off, 360.0f);
        if (off > 0 && off < std::fabs(sweep)) angles.push_back(start + (fillClockwise ? -off : off));
    }
    angles.push_back(start + sweep);
    // Only the corners between the two ends are sorted, in sweep order, so the outline does not
    // cross itself.
    std::sort(angles.begin() + 1, angles.end() - 1, [&](float a, float b) { return fillClockwise ? a > b : a < b; });
    auto uvOf = [&](Vec2 p) {
        return Vec2{r.width > 0 ? (p.x - r.x) / r.width : 0, r.height > 0 ? 1 - (p.y - r.y) / r.height : 0};
    };
    std::vector<UiVertex> fan;
    // With the centre as the fan's hub, sweeps beyond 180 degrees also triangulate correctly.
    fan.push_back({r.center(), uvOf(r.center()), col});
    for (float a : angles) {
        Vec2 p = BoundaryPoint(r, a);
        fan.push_back({p, uvOf(p), col});
    }
    // Clockwise fans are turned around so every triangle winds the same way.
    if (fillClockwise) std::reverse(fan.begin() + 1, fan.end());
    mesh.AddPolygon(tex, fan);
}

}  // namespace engine
