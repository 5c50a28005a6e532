/*
 * Builds UI triangles and works out the colour a graphic is drawn with. The mesh helpers append to
 * the part that UiMesh::For picks, so runs sharing a texture stay in one part. The colour side
 * keeps one running fade, which CrossFadeColor records and tint evaluates whenever asked, so
 * nothing has to update it each frame.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"

namespace engine {

void UiMesh::AddQuad(const UiTexture& t, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, const Color& c) {
    Part& part = For(t);
    uint32_t base = static_cast<uint32_t>(part.vertices.size());
    part.vertices.push_back({{p0.x, p0.y}, {uv0.x, uv1.y}, c});
    part.vertices.push_back({{p0.x, p1.y}, {uv0.x, uv0.y}, c});
    part.vertices.push_back({{p1.x, p1.y}, {uv1.x, uv0.y}, c});
    part.vertices.push_back({{p1.x, p0.y}, {uv1.x, uv1.y}, c});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) part.indices.push_back(base + i);
}

// Fans out from the first vertex: five vertices give (0,1,2), (0,2,3), (0,3,4). Fewer than three
// add nothing.
void UiMesh::AddPolygon(const UiTexture& t, const std::vector<UiVertex>& convex) {
    if (convex.size() < 3) return;
    Part& part = For(t);
    uint32_t base = static_cast<uint32_t>(part.vertices.size());
    part.vertices.insert(part.vertices.end(), convex.begin(), convex.end());
    for (uint32_t i = 1; i + 1 < convex.size(); ++i) {
        part.indices.push_back(base);
        part.indices.push_back(base + i);
        part.indices.push_back(base + i + 1);
    }
}

Canvas* Graphic::canvas() const {
    auto* rt = rectTransform();
    return rt ? rt->canvas() : nullptr;
}

bool Graphic::HitTest(Vec2 localPoint) const {
    auto* rt = rectTransform();
    return rt && rt->rect().Contains(localPoint);
}

void Graphic::CrossFadeColor(const Color& target, float duration, bool) {
    // Read before the fields below change, so a fade that interrupts another starts from the
    // colour now showing.
    tintFrom_ = tint();
    tintTo_ = target;
    tintStart_ = Time::realtimeSinceStartup;
    tintDuration_ = duration;
}

Color Graphic::tint() const {
    // Without a duration the target applies at once, which also keeps zero out of the division.
    if (tintDuration_ <= 0) return tintTo_;
    float t = float((Time::realtimeSinceStartup - tintStart_) / tintDuration_);
    return t >= 1 ? tintTo_ : Lerp(tintFrom_, tintTo_, Mathf::Clamp01(t));
}

Color Graphic::finalColor() const {
    Color t = tint();
    float groupAlpha = CanvasGroup::AlphaOf(gameObject());
    return {color.r * t.r, color.g * t.g, color.b * t.b, color.a * t.a * groupAlpha};
}

}  // namespace engine
