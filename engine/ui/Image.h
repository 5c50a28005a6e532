#pragma once
#include <memory>
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class Sprite;

// A picture or a plain coloured rectangle. Filled images show only fillAmount of themselves: the level progress
// bar, timers.
class Image : public Graphic {
    RIGSMITH_COMPONENT(Image)
public:
    enum class Type { Simple = 0, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 4 };

    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;  // 0..1
    int fillOrigin = 0;       // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom,
                              // 1 right, 2 top, 3 left
    bool fillClockwise = true;
    bool preserveAspect = false;

    void Reflect(Reflector& r) override;

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }
    void SetFillAmount(float v) { fillAmount = Mathf::Clamp01(v); }

    // Sizes the rectangle to the sprite's pixels at the canvas's reference pixels per unit.
    void SetNativeSize();

    void PopulateMesh(UiMesh& mesh) const override;

private:
    std::shared_ptr<Sprite> sprite_;
};

}  // namespace engine
