/*
 * Breaks a UTF-8 string into lines, places each glyph in the rectangle and builds textured quads
 * from the result. LayoutAt does the work for one font size; Layout chooses that size, the
 * preferred sizes call it with huge limits, and PopulateMesh draws what Layout returns. Glyphs are
 * fetched at the size in screen pixels and their metrics divided by the canvas scale, so layouts
 * are in canvas units.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"

namespace engine {

void Text::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    r("text", text)("fontSize", fontSize)("fontStyle", fontStyle)("alignment", alignment)(
        "horizontalOverflow", horizontalOverflow)("verticalOverflow", verticalOverflow)(
        "resizeTextForBestFit", resizeTextForBestFit)("resizeTextMinSize", resizeTextMinSize)(
        "resizeTextMaxSize", resizeTextMaxSize)("lineSpacing", lineSpacing);
}

namespace {
// A line may break before or after these characters without a space.
bool IsWide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x3000 && c <= 0x30FF);
}
float ScaleOf(const Graphic& g) {
    Canvas* c = g.canvas();
    return c ? c->scaleFactor() : 1.0f;
}
}  // namespace

// width is only the wrapping limit and height only the truncation limit; alignment uses the real
// rectangle. Callers can therefore pass huge limits just to measure.
TextLayout Text::LayoutAt(int size, float width, float height, bool wrap, bool truncate) const {
    TextLayout out;
    const float scale = ScaleOf(*this);
    // Size 14 at scale 1.5 asks for a 21 pixel font.
    const int px = std::max(1, int(std::lround(float(size) * scale)));
    out.pixelSize = px;
    out.fontSize = size;
    out.scale = scale;
    std::shared_ptr<Font> font;
    if (fontStyle == FontStyle::Bold) font = Font::Get(kBoldFamily, px);
    if (!font) font = Font::Get(kFamily, px);
    out.font = font;
    if (font) {
        out.lineHeight = font->lineHeight() / scale * lineSpacing;
        out.ascender = font->ascender() / scale;
    } else {
        // Without a font, line metrics are estimated from the size, so the text still has a
        // height.
        out.lineHeight = float(size) * 1.15f * lineSpacing;
        out.ascender = float(size) * 0.9f;
    }

    std::u32string cps = DecodeUtf8(std::string_view(text));
    // Starting with one line gives empty text the height of a line.
    std::vector<std::vector<TextGlyph>> lines(1);
    std::vector<float> widths(1, 0.0f);
    int breakAt = -1;  // break before lines.back()[breakAt]
    for (int i = 0; i < int(cps.size()); ++i) {
        char32_t cp = cps[i];
        if (cp == '\r') continue;
        if (cp == '\n') {
            lines.emplace_back();
            widths.push_back(0);
            // breakAt indexes the last line, so it is void once a new one starts.
            breakAt = -1;
            continue;
        }
        if (cp == '\t') cp = ' ';
        TextGlyph g;
        g.codepoint = cp;
        // Counts decoded code points, not bytes, and includes skipped line breaks.
        g.charIndex = i;
        if (const Font::Glyph* fg = font ? font->GetGlyph(cp) : nullptr) {
            g.found = true;
            g.face = fg->face;
            g.advance = fg->advance / scale;
        }
        auto& line = lines.back();
        // Spaces may hang past the edge instead of wrapping. The check for an empty line lets a
        // glyph wider than the limit still take a line of its own.
        if (wrap && !line.empty() && cp != ' ' && widths.back() + g.advance > width + 0.01f) {
            if (IsWide(cp)) breakAt = int(line.size());
            std::vector<TextGlyph> rest;
            // Text after the last break point moves down: adding "l" to "hello wor" keeps "hello "
            // and carries "wor". With no break point the word is split here. The resize must come
            // before emplace_back, which can invalidate line.
            if (breakAt > 0) rest.assign(line.begin() + breakAt, line.end()), line.resize(size_t(breakAt));
            lines.emplace_back(std::move(rest));
            widths.push_back(0);
            for (auto& rg : lines.back()) widths.back() += rg.advance;
            breakAt = -1;
            for (int k = 0; k < int(lines.back().size()); ++k)
                if (lines.back()[k].codepoint == ' ' || IsWide(lines.back()[k].codepoint)) breakAt = k + 1;
        }
        // Fetched again because line may no longer be valid, or no longer be the last one.
        auto& cur = lines.back();
        if (IsWide(cp) && !cur.empty()) breakAt = int(cur.size());
        cur.push_back(g);
        widths.back() += g.advance;
        if (cp == ' ' || IsWide(cp)) breakAt = int(cur.size());
    }

    int visible = int(lines.size());
    if (truncate) {
        // The first line shows even if it is too tall. With line height 20 and height 50, two
        // lines fit.
        visible = 1;
        while (visible < int(lines.size()) && float(visible + 1) * out.lineHeight <= height + 0.5f) ++visible;
    }
    out.lineCount = visible;
    float blockH = float(visible) * out.lineHeight;
    const int a = static_cast<int>(alignment);
    // Alignment counts in rows of three: 5 gives column 2 and row 1, right and middle.
    const int hAlign = a % 3, vAlign = a / 3;
    Rect r = rectTransform() ? rectTransform()->rect() : Rect{};
    float top = r.yMax();
    if (vAlign == 1) top = r.yMax() - (r.height - blockH) * 0.5f;
    else if (vAlign == 2) top = r.yMin() + blockH;
    float maxW = 0;
    for (int li = 0; li < visible; ++li) {
        auto& line = lines[li];
        float w = 0, trimmed = 0;
        for (auto& g : line) {
            w += g.advance;
            // Trailing spaces are left out of the width, so they don't shift centred or
            // right-aligned text.
            if (g.codepoint != ' ') trimmed = w;
        }
        maxW = std::max(maxW, trimmed);
        float x = r.xMin();
        if (hAlign == 1) x = r.xMin() + (r.width - trimmed) * 0.5f;
        else if (hAlign == 2) x = r.xMax() - trimmed;
        float baseline = top - out.ascender - float(li) * out.lineHeight;
        out.lineBaselines.push_back(baseline);
        out.lineStartX.push_back(x);
        for (auto& g : line) {
            g.origin = {x, baseline};
            g.line = li;
            x += g.advance;
            out.glyphs.push_back(g);
        }
    }
    out.width = maxW;
    out.height = blockH;
    return out;
}

TextLayout Text::Layout() const {
    Rect r = rectTransform() ? rectTransform()->rect() : Rect{};
    bool wrap = horizontalOverflow == HorizontalWrap::Wrap;
    bool truncate = verticalOverflow == VerticalWrap::Truncate;
    if (!resizeTextForBestFit) return LayoutAt(fontSize, r.width, r.height, wrap, truncate);
    // The largest size whose lines all fit the rectangle.
    int lo = std::max(1, resizeTextMinSize), hi = std::max(lo, resizeTextMaxSize);
    auto fits = [&](int s) {
        // Truncation is off, or dropped lines would make every size seem to fit in height.
        TextLayout l = LayoutAt(s, r.width, r.height, wrap, false);
        return l.height <= r.height + 0.5f && l.width <= r.width + 0.5f;
    };
    if (!fits(lo)) return LayoutAt(lo, r.width, r.height, wrap, truncate);
    while (lo < hi) {
        // Rounding up is needed to finish: with lo 3 and hi 4, rounding down would give 3 again
        // and never advance.
        int mid = (lo + hi + 1) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid - 1;
    }
    return LayoutAt(lo, r.width, r.height, wrap, truncate);
}

// No wrapping, so this is the widest line as split by the text's own newlines.
float Text::preferredWidth() const { return LayoutAt(fontSize, 1e9f, 1e9f, false, false).width; }

// Measured at the rectangle's current width, so the width must be settled first.
float Text::preferredHeight() const {
    Rect r = rectTransform() ? rectTransform()->rect() : Rect{};
    return LayoutAt(fontSize, r.width, 1e9f, horizontalOverflow == HorizontalWrap::Wrap, false).height;
}

void Text::PopulateMesh(UiMesh& mesh) const {
    if (text.empty()) return;
    // A full atlas is cleared while glyphs are added; lay out again so every quad points into the new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        TextLayout l = Layout();
        // Estimated metrics serve measuring only; without a font nothing is drawn.
        if (!l.font) return;
        // Read after layout, which itself adds glyphs, so only a clear during the loop below
        // counts.
        const uint64_t generation = l.font->generation();
        // Quads are collected aside so that an abandoned attempt leaves nothing in mesh.
        UiMesh local;
        const Color col = finalColor();
        const float inv = 1.0f / l.scale;
        const Texture& atlas = *l.font->atlas();
        UiTexture tex;
        tex.kind = UiTexture::Kind::Glyphs;
        tex.texture = l.font->atlas();
        for (const TextGlyph& g : l.glyphs) {
            const Font::Glyph* bm = g.found ? l.font->GetGlyph(g.codepoint) : nullptr;
            // Glyphs without a bitmap need no quad; layout has already counted their advance.
            if (!bm || bm->w <= 0 || bm->h <= 0) continue;
            // bearingY runs from the baseline up to the bitmap's top: with bearing 10, height 12
            // and scale 1, the bottom lies 2 below the baseline.
            Vec2 p0{g.origin.x + float(bm->bearingX) * inv, g.origin.y + float(bm->bearingY - bm->h) * inv};
            Vec2 p1{p0.x + float(bm->w) * inv, p0.y + float(bm->h) * inv};
            Vec2 uv0{float(bm->x) / float(atlas.width), float(bm->y) / float(atlas.height)};
            Vec2 uv1{float(bm->x + bm->w) / float(atlas.width), float(bm->y + bm->h) / float(atlas.height)};
            local.AddQuad(tex, p0, p1, uv0, uv1, col);
        }
        // The second attempt is kept whatever happens, which bounds the work.
        if (l.font->generation() != generation && attempt == 0) continue;
        for (auto& part : local.parts) {
            UiMesh::Part& dst = mesh.For(part.texture);
            // Indices count from the part's own first vertex: after 8 existing vertices, index 2
            // becomes 10.
            uint32_t base = uint32_t(dst.vertices.size());
            dst.vertices.insert(dst.vertices.end(), part.vertices.begin(), part.vertices.end());
            for (uint32_t idx : part.indices) dst.indices.push_back(base + idx);
        }
        return;
    }
}

}  // namespace engine
