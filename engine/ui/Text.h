#pragma once
#include <string>
#include <vector>

#include "engine/render/TextAnchor.h"
#include "engine/ui/Graphic.h"

namespace engine { class Font; }

namespace engine {

// One placed character of a laid-out text.
struct TextGlyph {
    char32_t codepoint = 0;
    int charIndex = 0;     // index in the text's code points
    bool found = false;    // a face of the font has this character (else it is left out, never a box)
    int face = -1;         // which face of the font draws it: 0 the family, 1.. the fallbacks
    Vec2 origin{0, 0};     // pen position on the baseline, local units
    float advance = 0;     // local units
    int line = 0;
};

struct TextLayout {
    std::vector<TextGlyph> glyphs;  // visible lines only, newlines left out
    int pixelSize = 0;              // the size the glyphs are rasterised at
    int fontSize = 0;               // the size used (best fit may shrink it)
    float scale = 1;                // screen pixels per local unit
    float lineHeight = 0;
    float ascender = 0;
    int lineCount = 0;
    std::vector<float> lineBaselines;  // local y of each visible line
    std::vector<float> lineStartX;     // local x where each line starts
    float width = 0, height = 0;       // of the laid-out block
    std::shared_ptr<Font> font;        // null when no font file was found
};

// A text label. Wraps at its rectangle's width unless horizontalOverflow says otherwise; lines below the
// rectangle are cut (the first line always shows) unless verticalOverflow allows them.
class Text : public Graphic {
    RIGSMITH_COMPONENT(Text)
public:
    enum class FontStyle { Normal = 0, Bold = 1 };
    enum class HorizontalWrap { Wrap = 0, Overflow = 1 };
    enum class VerticalWrap { Truncate = 0, Overflow = 1 };

    Text() { color = {0.196f, 0.196f, 0.196f, 1}; }

    std::string text;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrap horizontalOverflow = HorizontalWrap::Wrap;
    VerticalWrap verticalOverflow = VerticalWrap::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    float lineSpacing = 1.0f;

    void Reflect(Reflector& r) override;
    void SetText(const std::string& t) { text = t; }
    // The family looked up through fontconfig; characters it lacks come from Droid Sans Fallback.
    static inline const char* kFamily = "DejaVu Sans";
    static inline const char* kBoldFamily = "DejaVu Sans Bold";

    // Laid out in the current rectangle at the canvas's scale.
    TextLayout Layout() const;
    // Size the text would need on one line per paragraph (width) / wrapped at the current width (height).
    float preferredWidth() const;
    float preferredHeight() const;

    void PopulateMesh(UiMesh& mesh) const override;

private:
    TextLayout LayoutAt(int size, float width, float height, bool wrap, bool truncate) const;
};

}  // namespace engine
