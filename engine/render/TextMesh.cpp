/*
 * Turns a text component's fields into glyph quads, laid out lazily when someone asks for them.
 * Enabling and disabling adds the component to the renderer's list and takes it off again. The
 * quads stay cached beside a copy of every input that shaped them, so a field that affects layout
 * needs a matching built copy in the comparison.
 */
#include "engine/render/TextMesh.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/render/Renderer.h"

namespace engine {

void TextMesh::Reflect(Reflector& r) {
    r("text", text)("color", color)("characterSize", characterSize)("fontSize", fontSize)("font", font)(
        "anchor", anchor)("alignment", alignment)("lineSpacing", lineSpacing);
}

void TextMesh::OnEnable() { Renderer::Get().Add(this); }
void TextMesh::OnDisable() { Renderer::Get().Remove(this); }

Font* TextMesh::fontObject() {
    if (!font_ || builtFont_ != font || builtSize_ != fontSize) {
        font_ = Font::Get(font, fontSize);
        builtFont_ = font;
        builtSize_ = fontSize;
        // The old font's layout must not pass for one of the new font, so its generation is
        // forgotten.
        builtGeneration_ = 0;
    }
    return font_.get();
}

const std::vector<TextMesh::LocalQuad>& TextMesh::quads() {
    Font* f = fontObject();
    if (!f) {
        quads_.clear();
        return quads_;
    }
    if (builtGeneration_ == f->generation() && builtText_ == text && builtChar_ == characterSize &&
        builtSpacing_ == lineSpacing && builtAnchor_ == anchor && builtAlign_ == alignment)
        return quads_;
    builtText_ = text;
    builtChar_ = characterSize;
    builtSpacing_ = lineSpacing;
    builtAnchor_ = anchor;
    builtAlign_ = alignment;
    // The floor of 1 keeps a zero line height from dividing.
    const float scale = characterSize / std::max(f->lineHeight(), 1.0f);
    Font::Layout layout = f->LayoutText(text, scale, alignment, lineSpacing);
    builtGeneration_ = layout.atlasGeneration;
    // Move the box so the anchor point sits at the origin.
    int a = static_cast<int>(anchor);
    // MiddleRight is 5, so column 2, row 1: a box from (0, -2) to (4, 1) shifts by (-4, 0.5).
    int col = a % 3, row = a / 3;
    Vec2 offset;
    offset.x = col == 0 ? -layout.min.x : col == 1 ? -(layout.min.x + layout.max.x) * 0.5f : -layout.max.x;
    offset.y = row == 0 ? -layout.max.y : row == 1 ? -(layout.min.y + layout.max.y) * 0.5f : -layout.min.y;
    quads_.clear();
    for (auto& q : layout.quads) {
        Vec2 mn = q.min + offset, mx = q.max + offset;
        quads_.push_back({{Vec3(mn.x, mn.y, 0), Vec3(mx.x, mn.y, 0), Vec3(mx.x, mx.y, 0), Vec3(mn.x, mx.y, 0)},
                          q.uvMin, q.uvMax});
    }
    min_ = layout.min + offset;
    max_ = layout.max + offset;
    return quads_;
}

}  // namespace engine
