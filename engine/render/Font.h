#pragma once
// Fonts found through fontconfig, rasterised with FreeType into one shared glyph atlas per font and size.
// Shared by 3D text and the UI: lay text out into quads, draw them with the atlas texture (R8: coverage).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

std::u32string DecodeUtf8(std::string_view utf8);  // bad bytes become U+FFFD

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

class Font {
public:
    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0;  // in the atlas, pixels from its top-left
        int bearingX = 0, bearingY = 0;  // pen to the bitmap's left / top edge
        float advance = 0;
        int face = 0;
    };
    struct Quad {
        Vec2 min, max;      // pixels, y up, the first line's baseline at y = 0
        Vec2 uvMin, uvMax;  // atlas coordinates, v = 0 at the bottom row (as textures are sampled)
    };
    struct Layout {
        std::vector<Quad> quads;
        Vec2 min{0, 0}, max{0, 0};  // box of all lines: from the last line's descent to the first's ascent
        int lines = 0;
        uint64_t atlasGeneration = 0;  // lay out again when the font's generation moves on
    };

    // A font by family at a pixel size, cached; falls back to Droid Sans Fallback for characters the family
    // lacks (Japanese). Null and one log line when no font file is found.
    static std::shared_ptr<Font> Get(const std::string& family = "DejaVu Sans", int pixelSize = 32);
    static size_t CachedCount();  // fonts (family and size) kept, each with its atlas
    static std::string FindFontFile(const std::string& family);  // "" when fontconfig finds nothing close
    ~Font();

    int pixelSize() const { return pixelSize_; }
    float ascender() const { return ascender_; }
    float descender() const { return descender_; }  // negative
    float lineHeight() const { return lineHeight_; }

    // The glyph of a character, rasterised into the atlas on first use (null for characters no face has).
    const Glyph* GetGlyph(char32_t c);
    float Kerning(char32_t left, char32_t right);
    // Lines split at '\n'; with maxWidth > 0 words wrap onto new lines. Pixels scaled by `scale`.
    Layout LayoutText(std::string_view utf8, float scale = 1, TextAlignment align = TextAlignment::Left,
                      float lineSpacing = 1, float maxWidth = 0);
    Vec2 Measure(std::string_view utf8, float scale = 1, float lineSpacing = 1, float maxWidth = 0);

    // R8 coverage, rows from the top; doubled (up to 2048 a side) as glyphs arrive, cleared when full at that size;
    // either advances the generation.
    const std::shared_ptr<Texture>& atlas() const { return atlas_; }
    uint64_t generation() const { return generation_; }

private:
    Font() = default;
    struct Faces;
    std::unique_ptr<Faces> faces_;
    int pixelSize_ = 32;
    float ascender_ = 0, descender_ = 0, lineHeight_ = 0;
    std::shared_ptr<Texture> atlas_;
    std::map<char32_t, Glyph> glyphs_;
    std::map<char32_t, bool> missing_;
    int penX_ = 1, penY_ = 1, rowH_ = 0;
    uint64_t generation_ = 1;
    bool Place(int w, int h, int& x, int& y);
};

}  // namespace engine
