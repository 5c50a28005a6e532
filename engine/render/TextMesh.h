#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Font.h"
#include "engine/render/TextAnchor.h"

namespace engine {


// Text standing in the world in its object's XY plane, readable from in front (looking along +Z), seen from
// both sides. characterSize is the height of a line in world units before the object's scale; fontSize only
// sets the sharpness of the glyphs.
class TextMesh final : public Component {
    RIGSMITH_COMPONENT(TextMesh)
public:
    std::string text;
    Color color = Color::White();
    float characterSize = 1;
    int fontSize = 48;
    std::string font = "DejaVu Sans";
    TextAnchor anchor = TextAnchor::MiddleCenter;
    TextAlignment alignment = TextAlignment::Center;
    float lineSpacing = 1;

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

    // The laid-out glyphs in the object's local space (x right, y up), refreshed when the text changes.
    struct LocalQuad {
        Vec3 corners[4];  // lower-left, lower-right, upper-right, upper-left
        Vec2 uvMin, uvMax;
    };
    const std::vector<LocalQuad>& quads();
    Font* fontObject();
    // Local box of the text.
    Vec2 localMin() { quads(); return min_; }
    Vec2 localMax() { quads(); return max_; }

private:
    std::shared_ptr<Font> font_;
    std::string builtText_, builtFont_;
    int builtSize_ = 0;
    float builtChar_ = 0, builtSpacing_ = 0;
    TextAnchor builtAnchor_{};
    TextAlignment builtAlign_{};
    uint64_t builtGeneration_ = 0;
    std::vector<LocalQuad> quads_;
    Vec2 min_{0, 0}, max_{0, 0};
};

}  // namespace engine
