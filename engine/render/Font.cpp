/*
 * Loads fonts by family and size, rasterises their characters into an atlas on demand and lays
 * text out into textured quads. Font::Get hands out shared fonts from a cache that is swept now
 * and then. LayoutText decodes the text, has GetGlyph fill the atlas through Place, and then
 * measures, wraps and positions the lines. Growing or restarting the atlas advances the
 * generation, which tells holders of a layout that its atlas coordinates are out of date.
 */
#include "engine/render/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// An atlas starts small and doubles as glyphs arrive: most sizes show a few dozen characters, and a full-size
// atlas for each would cost 4 MB a size.
constexpr int kAtlasStart = 256;
constexpr int kAtlasMax = 2048;
constexpr const char* kFallbackFamily = "Droid Sans Fallback";

// Starts FreeType on the first call. A failure is remembered as null, so it is logged once and Get
// then yields no fonts.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l)) {
            Log::Error("Font", "FreeType cannot start");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}
}  // namespace

// Reads a lead byte, then its continuation bytes, six bits each. E3 81 82 has n = 2: 0xE3 & 0x0F
// is 3, then 0xC1, then 0x3042.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The number of continuation bytes, from the lead byte's top bits; -1 marks a byte that
        // cannot start a character.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence cut off by the end of the text is bad too, which also keeps the loop below
        // from reading past it.
        bool bad = n < 0 || i + static_cast<size_t>(n) >= s.size();
        char32_t cp = n <= 0 ? c : c & (0x3F >> n);
        for (int k = 1; !bad && k <= n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) bad = true;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (bad) {
            out.push_back(0xFFFD);
            // Skips one byte, not the whole sequence, so decoding picks up again at the next valid
            // lead byte.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(n) + 1;
    }
    return out;
}

// Owns the FreeType faces. Their order is their precedence: GetGlyph tries face 0 first, and
// Glyph::face is an index into this list.
struct Font::Faces {
    std::vector<FT_Face> faces;
    ~Faces() {
        for (FT_Face f : faces) FT_Done_Face(f);
    }
};

std::string Font::FindFontFile(const std::string& family) {
    static bool ok = FcInit();
    if (!ok) return "";
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pat) return "";
    // Both substitutions must come before the match: they apply the configured rules and fill in
    // what the name left open.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    std::string path;
    if (match) {
        FcChar8* file = nullptr;
        FcChar8* got = nullptr;
        // The returned string belongs to the match, so it is copied into path before the match is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) path = reinterpret_cast<char*>(file);
        // fontconfig always answers something; refuse a different family so the fallback chain stays honest.
        if (FcPatternGetString(match, FC_FAMILY, 0, &got) == FcResultMatch && got &&
            FcStrCmpIgnoreCase(got, reinterpret_cast<const FcChar8*>(family.c_str())) != 0)
            path.clear();
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return path;
}

namespace {
// Each size of each family has an atlas of its own (up to 4 MB). Sizes a screen no longer shows are let go once no
// text has held or asked for them for a while, or every panel opened once would keep its sizes for the run.
constexpr uint64_t kUnusedFrames = 600;
struct CachedFont {
    std::shared_ptr<Font> font;
    uint64_t lastUse = 0;
};
// Keyed by family and clamped pixel size. A null font records a failed lookup, so the same request
// is not searched for or logged again.
std::map<std::pair<std::string, int>, CachedFont>& FontCache() {
    static std::map<std::pair<std::string, int>, CachedFont> cache;
    return cache;
}
// Sweeps at most once in 600 frames. A font goes when the cache is its sole owner and its last
// request is 600 or more frames old: with sweeps at frames 1200 and 1800, one last requested at
// 700 survives the first and goes at the second. Null entries stay.
void DropUnusedFonts() {
    static uint64_t lastSweep = 0;
    const uint64_t now = Time::frameCount;
    // The first test catches a frame counter that has gone back, where the unsigned subtraction
    // would wrap round.
    if (now >= lastSweep && now - lastSweep < kUnusedFrames) return;
    lastSweep = now;
    auto& cache = FontCache();
    for (auto it = cache.begin(); it != cache.end();) {
        const CachedFont& c = it->second;
        const bool unused = c.font && c.font.use_count() == 1 && (now < c.lastUse || now - c.lastUse >= kUnusedFrames);
        it = unused ? cache.erase(it) : std::next(it);
    }
}
}  // namespace

size_t Font::CachedCount() {
    size_t n = 0;
    for (auto& [key, c] : FontCache()) n += c.font != nullptr;
    return n;
}

std::shared_ptr<Font> Font::Get(const std::string& family, int pixelSize) {
    auto& cache = FontCache();
    // Must come before the lookup: the sweep may erase the very entry asked for, which would leave
    // an iterator dangling.
    DropUnusedFonts();
    // Clamped before the key is made, so sizes 1 and 4 share one entry.
    pixelSize = std::clamp(pixelSize, 4, 256);
    auto key = std::make_pair(family, pixelSize);
    auto it = cache.find(key);
    if (it != cache.end()) {
        it->second.lastUse = Time::frameCount;
        return it->second.font;
    }
    std::shared_ptr<Font> font;
    FT_Library lib = Library();
    std::string primary = FindFontFile(family);
    if (primary.empty()) primary = FindFontFile("DejaVu Sans");
    if (!lib || primary.empty()) {
        Log::Warning("Font", "no font file for \"" + family + "\"");
    } else {
        font.reset(new Font());
        font->faces_ = std::make_unique<Faces>();
        font->pixelSize_ = pixelSize;
        for (const std::string& file : {primary, FindFontFile(kFallbackFamily)}) {
            FT_Face face = nullptr;
            // FreeType returns non-zero on failure; a file that does not open is passed over and
            // the other may still serve.
            if (file.empty() || FT_New_Face(lib, file.c_str(), 0, &face)) continue;
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
            font->faces_->faces.push_back(face);
        }
        if (font->faces_->faces.empty()) {
            Log::Warning("Font", "the font file " + primary + " cannot be opened");
            font.reset();
        } else {
            // The first face that opened sets the line metrics. They are in 64ths of a pixel: 1184
            // is 18.5 pixels.
            FT_Face f = font->faces_->faces[0];
            font->ascender_ = static_cast<float>(f->size->metrics.ascender) / 64.0f;
            font->descender_ = static_cast<float>(f->size->metrics.descender) / 64.0f;
            font->lineHeight_ = static_cast<float>(f->size->metrics.height) / 64.0f;
            font->atlas_ = std::make_shared<Texture>(kAtlasStart, kAtlasStart, Texture::Format::R8);
            font->atlas_->name = family + " " + std::to_string(pixelSize);
            font->atlas_->repeat = false;
        }
    }
    cache[key] = {font, Time::frameCount};
    return font;
}

// Defined here because deleting faces_ needs the full type of Faces, which the header only
// declares.
Font::~Font() = default;

// Packs glyphs left to right in rows, with a pixel between neighbours so filtering does not mix
// them. At side 256 with the pen at 250, a glyph 10 wide needs 261 and starts a new row. False
// means no height is left; the pen stays put, so placing goes on from there once the atlas has
// grown.
bool Font::Place(int w, int h, int& x, int& y) {
    const int side = atlas_->width;
    if (penX_ + w + 1 > side) {
        penX_ = 1;
        penY_ += rowH_ + 1;
        rowH_ = 0;
    }
    if (penY_ + h + 1 > side) return false;
    x = penX_;
    y = penY_;
    penX_ += w + 1;
    rowH_ = std::max(rowH_, h);
    return true;
}

// The pointer stays valid while glyphs are added, as map nodes do not move, but not past the point
// where a full atlas starts over.
const Font::Glyph* Font::GetGlyph(char32_t c) {
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return &it->second;
    if (missing_.count(c)) return nullptr;
    for (size_t fi = 0; fi < faces_->faces.size(); ++fi) {
        FT_Face face = faces_->faces[fi];
        FT_UInt index = FT_Get_Char_Index(face, c);
        // Index 0 means the face lacks the character. A space is taken even so, since just its
        // advance matters.
        if (index == 0 && c != ' ') continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER)) continue;
        FT_GlyphSlot g = face->glyph;
        Glyph out;
        out.w = static_cast<int>(g->bitmap.width);
        out.h = static_cast<int>(g->bitmap.rows);
        out.bearingX = g->bitmap_left;
        out.bearingY = g->bitmap_top;
        out.advance = static_cast<float>(g->advance.x) / 64.0f;
        out.face = static_cast<int>(fi);
        // Blank glyphs such as the space take no atlas room but are still stored for their
        // advance.
        if (out.w > 0 && out.h > 0) {
            bool placed = Place(out.w, out.h, out.x, out.y);
            while (!placed && atlas_->width < kAtlasMax) {
                // Room for twice as many: glyphs keep their places, their atlas coordinates change.
                const int side = atlas_->width, bigger = side * 2;
                std::vector<uint8_t> pixels(static_cast<size_t>(bigger) * bigger, uint8_t(0));
                // Each row moves to the new stride: the pixel at x 3, y 2 goes from index 515 to
                // 1027 when the side grows from 256 to 512.
                for (int row = 0; row < side; ++row)
                    std::memcpy(&pixels[static_cast<size_t>(row) * bigger], &atlas_->pixels[static_cast<size_t>(row) * side],
                                static_cast<size_t>(side));
                atlas_->pixels = std::move(pixels);
                atlas_->width = atlas_->height = bigger;
                atlas_->MarkChanged();
                ++generation_;
                placed = Place(out.w, out.h, out.x, out.y);
            }
            if (!placed) {
                // Full at the largest size: start over; texts lay themselves out again when the generation moves on.
                glyphs_.clear();
                std::fill(atlas_->pixels.begin(), atlas_->pixels.end(), uint8_t(0));
                penX_ = penY_ = 1;
                rowH_ = 0;
                ++generation_;
                if (!Place(out.w, out.h, out.x, out.y)) return nullptr;
            }
            // The bitmap's rows may be padded, so the source steps by its pitch and the target by
            // the atlas width.
            for (int row = 0; row < out.h; ++row)
                std::memcpy(&atlas_->pixels[static_cast<size_t>(out.y + row) * static_cast<size_t>(atlas_->width) +
                                            static_cast<size_t>(out.x)],
                            g->bitmap.buffer + static_cast<ptrdiff_t>(row) * g->bitmap.pitch, static_cast<size_t>(out.w));
            atlas_->MarkChanged();
        }
        return &glyphs_.emplace(c, out).first->second;
    }
    missing_[c] = true;
    return nullptr;
}

float Font::Kerning(char32_t left, char32_t right) {
    const Glyph* a = GetGlyph(left);
    const Glyph* b = GetGlyph(right);
    // Kerning tables belong to one face, so a pair drawn from two faces has none.
    if (!a || !b || a->face != b->face) return 0;
    FT_Face face = faces_->faces[static_cast<size_t>(a->face)];
    if (!FT_HAS_KERNING(face)) return 0;
    FT_Vector k;
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT, &k))
        return 0;
    return static_cast<float>(k.x) / 64.0f;
}

// Works in three steps: rasterise the characters, split them into lines, then place a quad for
// each visible glyph. The first line's baseline is at y = 0 and later ones lie below it.
Font::Layout Font::LayoutText(std::string_view utf8, float scale, TextAlignment align, float lineSpacing,
                              float maxWidth) {
    std::u32string text = DecodeUtf8(utf8);
    // Rasterise first so the atlas cannot start over halfway through this text.
    uint64_t gen = generation_;
    for (char32_t c : text) GetGlyph(c);
    // If the atlas started over during the first pass, glyphs met earlier are gone; a second pass
    // brings them back.
    if (gen != generation_)
        for (char32_t c : text) GetGlyph(c);

    // Split into lines (explicit breaks, then word wrap).
    std::vector<std::u32string> lines(1);
    auto width = [&](const std::u32string& s) {
        float w = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            if (const Glyph* g = GetGlyph(s[i])) w += g->advance;
            if (i + 1 < s.size()) w += Kerning(s[i], s[i + 1]);
        }
        return w * scale;
    };
    for (char32_t c : text) {
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        if (c == '\r') continue;
        lines.back().push_back(c);
        // A space does not trigger a wrap, so trailing spaces may run past the limit.
        if (maxWidth > 0 && c != ' ' && width(lines.back()) > maxWidth) {
            std::u32string& cur = lines.back();
            size_t sp = cur.find_last_of(U' ');
            // Breaks at the last space and drops it: "hello wor" becomes "hello" and "wor".
            // Without a space the last character moves down; a lone character stays, however wide.
            if (sp != std::u32string::npos && sp > 0) {
                // Copied out before push_back, which may move the lines and leave cur dangling.
                std::u32string rest = cur.substr(sp + 1);
                cur.erase(sp);
                lines.push_back(rest);
            } else if (cur.size() > 1) {
                char32_t last = cur.back();
                cur.pop_back();
                lines.push_back(std::u32string(1, last));
            }
        }
    }

    Layout out;
    out.lines = static_cast<int>(lines.size());
    out.atlasGeneration = generation_;
    const float step = lineHeight_ * lineSpacing * scale;
    float widest = 0;
    std::vector<float> widths;
    for (auto& l : lines) widths.push_back(width(l)), widest = std::max(widest, widths.back());
    for (size_t li = 0; li < lines.size(); ++li) {
        float x = 0;
        if (align == TextAlignment::Center) x = -widths[li] * 0.5f;
        else if (align == TextAlignment::Right) x = -widths[li];
        float baseline = -static_cast<float>(li) * step;
        const auto& line = lines[li];
        for (size_t i = 0; i < line.size(); ++i) {
            const Glyph* g = GetGlyph(line[i]);
            if (!g) continue;
            if (g->w > 0 && g->h > 0) {
                const float inv = 1.0f / static_cast<float>(atlas_->width);
                Quad q;
                // bearingY reaches up to the top edge, so the bottom is bearingY - h: 10 - 13 puts
                // it 3 pixels below the baseline.
                q.min = {x + static_cast<float>(g->bearingX) * scale, baseline + static_cast<float>(g->bearingY - g->h) * scale};
                q.max = {q.min.x + static_cast<float>(g->w) * scale, q.min.y + static_cast<float>(g->h) * scale};
                // v = 0 at the atlas's bottom row, as textures are sampled.
                q.uvMin = {static_cast<float>(g->x) * inv, 1.0f - static_cast<float>(g->y + g->h) * inv};
                // Atlas rows count down from the top while v counts up: y 1 and h 15 in an atlas
                // of 256 give v from 0.9375 to about 0.996.
                q.uvMax = {static_cast<float>(g->x + g->w) * inv, 1.0f - static_cast<float>(g->y) * inv};
                out.quads.push_back(q);
            }
            x += g->advance * scale;
            if (i + 1 < line.size()) x += Kerning(line[i], line[i + 1]) * scale;
        }
    }
    float left = align == TextAlignment::Left ? 0 : align == TextAlignment::Center ? -widest * 0.5f : -widest;
    // Three lines with a step of 20 and a descender of -5 reach down to -45 at scale 1.
    out.min = {left, -static_cast<float>(lines.size() - 1) * step + descender_ * scale};
    out.max = {left + widest, ascender_ * scale};
    return out;
}

Vec2 Font::Measure(std::string_view utf8, float scale, float lineSpacing, float maxWidth) {
    Layout l = LayoutText(utf8, scale, TextAlignment::Left, lineSpacing, maxWidth);
    return l.max - l.min;
}

}  // namespace engine
