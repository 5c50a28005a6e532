#pragma once
// Surface looks: a colour ("_Color"), an optional texture ("_MainTex"), lit or unlit, opaque or blended.
// Files: resources/Materials/<name>.json, e.g.
//   { "_Color": [0.62, 0.42, 0.22, 1], "_MainTex": "Sprites/wood", "unlit": false, "transparent": false,
//     "opacity": 1 }
// Colours are [r,g,b] / [r,g,b,a] in 0..1 or "#RRGGBB[AA]". Unknown keys are logged and ignored.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class Material {
public:
    Material() = default;
    explicit Material(std::string n, Color c = Color::White()) : name(std::move(n)), color(c) {}

    std::string name;
    Color color = Color::White();          // "_Color"
    std::string texturePath;               // "_MainTex"; "" = none
    std::shared_ptr<Texture> texture;      // loaded from texturePath on first use, or set directly
    bool unlit = false;                    // colour as it stands, no light or shadow
    bool transparent = false;              // blended after opaque surfaces; also when color.a < 1
    int renderQueue = 0;                   // within opaque or transparent, lower first
    // Scales the drawn alpha. Highlights keep "_Color" opaque, as the rules set it, and still let the block
    // under them show through.
    float opacity = 1.0f;

    bool HasProperty(const std::string& property) const { return property == "_Color" || property == "_MainTex"; }
    void SetColor(const std::string& property, const Color& c);  // "_Color" only
    Color GetColor(const std::string& property) const;
    bool IsBlended() const { return transparent || color.a * opacity < 0.999f; }
    const std::shared_ptr<Texture>& mainTexture();

    // The shared material of that name: resources/Materials/<name>.json, cached. Null and one log line when
    // it is missing or unreadable.
    static std::shared_ptr<Material> Find(const std::string& name);
    // Parses a material file's text; null with the reason in `error`.
    static std::shared_ptr<Material> FromJson(const std::string& name, const std::string& text, std::string* error);
    // Adds or replaces a shared material by name (content made in code, tests).
    static void Register(std::shared_ptr<Material> m);
    static void ClearCache();
    // Reads a text resource ("Materials/Wood" -> its JSON). Set by the render layer to the resource folder.
    static inline std::function<std::optional<std::string>(const std::string& path)> textLoader;

    // The grey material drawn where a renderer has none or names a missing one.
    static std::shared_ptr<Material> Default();

private:
    bool textureTried_ = false;
};

}  // namespace engine
