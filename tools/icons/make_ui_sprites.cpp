// rigsmith_ui_sprites: draws the flat pictures of the game screen (play and stop, camera look, move and rotate
// modes, clear, the category tabs, the palette cell, the icon of each control button, the joysticks and the
// menu's pictures and icons) from simple shapes,
// and writes them as PNG files into Sprites/UI/ of the resource folder.
//
//   rigsmith_ui_sprites [OUT_DIR]     (default: resources/Sprites/UI)
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Png.h"

namespace {

struct V2 {
    float x, y;
};
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float Len(V2 a) { return std::sqrt(Dot(a, a)); }

// Straight colour, not multiplied by alpha; channels run 0 to 1. WriteWide does the multiplying
// while it blends.
struct Rgba {
    float r, g, b, a;
};

// A shape is a signed distance in picture units (0..1 across, y up): negative inside.
using Shape = std::function<float(V2)>;

// Each shape builder captures its arguments by value, so the returned function stays valid after
// the call and can be copied into other shapes and layers.
Shape Circle(V2 c, float r) {
    return [=](V2 p) { return Len(p - c) - r; };
}
Shape Ring(V2 c, float r, float width) {
    // The band is centred on r, half the width to each side: r 0.44 with width 0.03 covers radii
    // 0.425 to 0.455.
    return [=](V2 p) { return std::fabs(Len(p - c) - r) - width * 0.5f; };
}
// `half` is the full half size including the rounded corners, so a larger `round` does not grow
// the box. It must not exceed the smaller half size; 0 gives sharp corners.
Shape Box(V2 c, V2 half, float round) {
    return [=](V2 p) {
        // The box is shrunk by `round`, measured against, then grown back. For half 0.17 and round
        // 0.03, a point 0.17 right of the centre gives d = (0.03, -0.14), a length of 0.03, and
        // 0.03 - 0.03 = 0: exactly on the edge.
        V2 d{std::fabs(p.x - c.x) - half.x + round, std::fabs(p.y - c.y) - half.y + round};
        V2 o{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
        return Len(o) + std::min(std::max(d.x, d.y), 0.0f) - round;
    };
}
Shape Segment(V2 a, V2 b, float width) {
    return [=](V2 p) {
        V2 pa = p - a, ba = b - a;
        // h is the place of the nearest point along the line, 0 at a and 1 at b. Clamping it gives
        // round ends that reach half a width past a and b. The two points must differ, or this
        // divides by zero.
        float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
        return Len(pa - ba * h) - width * 0.5f;
    };
}
// A convex polygon, corners counter-clockwise.
Shape Polygon(std::vector<V2> pts) {
    return [=](V2 p) {
        float inside = -1e9f, edge = 1e9f;
        for (size_t i = 0; i < pts.size(); ++i) {
            V2 a = pts[i], b = pts[(i + 1) % pts.size()];
            V2 e = b - a;
            // Turning the edge a quarter clockwise gives the outward normal only for
            // counter-clockwise corners: a bottom edge (1, 0) gives (0, -1). With clockwise
            // corners the normals point inward and the inside test fails.
            V2 n{e.y, -e.x};
            n = n * (1.0f / Len(n));
            // The largest distance over the edge lines is negative only when the point lies behind
            // all of them. This is why the polygon must be convex.
            inside = std::max(inside, Dot(p - a, n));
            V2 pa = p - a;
            float h = std::clamp(Dot(pa, e) / Dot(e, e), 0.0f, 1.0f);
            edge = std::min(edge, Len(pa - e * h));
        }
        // Past a corner the distance to an edge's endless line is too short, so outside points use
        // the distance to the nearest real edge instead.
        return inside <= 0 ? inside : edge;
    };
}
// Part of a ring between two angles (degrees, counter-clockwise from +x).
Shape Arc(V2 c, float r, float width, float from, float to) {
    return [=](V2 p) {
        V2 d = p - c;
        float ang = std::atan2(d.y, d.x) * 57.29578f;
        while (ang < from) ang += 360;
        if (ang <= to) return std::fabs(Len(d) - r) - width * 0.5f;
        auto at = [&](float deg) { return c + V2{std::cos(deg / 57.29578f), std::sin(deg / 57.29578f)} * r; };
        // In the gap the nearest part is one of the two ends, which gives the arc round caps like
        // those of Segment.
        return std::min(Len(p - at(from)), Len(p - at(to))) - width * 0.5f;
    };
}
Shape Union(Shape a, Shape b) {
    return [=](V2 p) { return std::min(a(p), b(p)); };
}
Shape Subtract(Shape a, Shape b) {
    // A point is inside when it is in a and not in b. Away from the edge the value may not be a
    // true distance, but WriteWide uses just its sign.
    return [=](V2 p) { return std::max(a(p), -b(p)); };
}

// One shape in one flat colour. A picture is a list of these painted in order, so a later layer
// covers an earlier one.
struct Layer {
    Shape shape;
    Rgba color;
};

// An arrow from `a` to `b` with a head of `head` length.
Shape Arrow(V2 a, V2 b, float width, float head) {
    // The direction is scaled to length 1, so a and b must differ, and the arrow should be longer
    // than its head. From (0.5, 0.5) to (0.5, 0.86) with head 0.14, the shaft ends at y 0.72 and
    // the head is 0.21 wide there, 0.105 to each side.
    V2 d = b - a;
    d = d * (1.0f / Len(d));
    V2 n{-d.y, d.x};
    V2 base = b - d * head;
    return Union(Segment(a, base, width), Polygon({b, base + n * (head * 0.75f), base - n * (head * 0.75f)}));
}

// Digits as strokes on a 3 x 5 grid: enough for the four action buttons.
Shape Digit(int digit, V2 c, float h) {
    // Width and stroke follow the height, so a digit scales as a whole: h 0.42 gives a cell 0.231
    // wide and strokes 0.0672 thick. The strokes run along the cell's border, so the drawn digit
    // reaches half a stroke beyond it.
    const float w = h * 0.55f, s = h * 0.16f;
    // Maps grid places to the picture: (0, 0) is the lower left corner of the cell and (1, 1) the
    // upper right, with c in the middle.
    auto P = [&](float gx, float gy) { return V2{c.x + (gx - 0.5f) * w, c.y + (gy - 0.5f) * h}; };
    std::vector<std::pair<V2, V2>> strokes;
    switch (digit) {
        case 1: strokes = {{P(0.5f, 0), P(0.5f, 1)}, {P(0.5f, 1), P(0.15f, 0.78f)}, {P(0.15f, 0), P(0.85f, 0)}}; break;
        case 2:
            strokes = {{P(0, 1), P(1, 1)}, {P(1, 1), P(1, 0.5f)}, {P(1, 0.5f), P(0, 0.5f)}, {P(0, 0.5f), P(0, 0)},
                       {P(0, 0), P(1, 0)}};
            break;
        case 3:
            strokes = {{P(0, 1), P(1, 1)}, {P(1, 1), P(1, 0)}, {P(0.2f, 0.5f), P(1, 0.5f)}, {P(0, 0), P(1, 0)}};
            break;
        // Draws a 4, and does so for any number other than 1, 2 or 3.
        default: strokes = {{P(0, 1), P(0, 0.45f)}, {P(0, 0.45f), P(1, 0.45f)}, {P(0.75f, 1), P(0.75f, 0)}}; break;
    }
    // Union needs two shapes, so the chain starts from the first stroke. Each case above must
    // therefore supply at least one.
    Shape out = Segment(strokes[0].first, strokes[0].second, s);
    for (size_t i = 1; i < strokes.size(); ++i) out = Union(out, Segment(strokes[i].first, strokes[i].second, s));
    return out;
}

// A picture `size` high and `size` x `aspect` wide; shapes see x in 0..aspect and y in 0..1.
void WriteWide(const std::string& file, int size, float aspect, const std::vector<Layer>& layers);

void Write(const std::string& file, int size, const std::vector<Layer>& layers) { WriteWide(file, size, 1.0f, layers); }

void WriteWide(const std::string& file, int size, float aspect, const std::vector<Layer>& layers) {
    // Rounded to whole pixels: a height of 200 with aspect 1.5 gives 300 columns.
    const int width = static_cast<int>(std::lround(size * aspect));
    constexpr int kSamples = 4;
    // Four bytes a pixel in the order red, green, blue, alpha, row after row from the top.
    std::vector<uint8_t> px(static_cast<size_t>(width) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Takes the middle of each cell in a 4 x 4 grid within the pixel. Both axes
                    // are divided by the height, so circles stay round in wide pictures and x runs
                    // up to the aspect. y is flipped because rows count downward while shapes have
                    // y up.
                    V2 p{(x + (sx + 0.5f) / kSamples) / size, 1.0f - (y + (sy + 0.5f) / kSamples) / size};
                    Rgba c{0, 0, 0, 0};
                    for (const Layer& l : layers) {
                        // A sample is either in or out, with the edge itself counted as in. Smooth
                        // edges come from averaging the 16 samples, not from the distance.
                        if (l.shape(p) > 0) continue;
                        const float a = l.color.a;
                        // Paints the layer over what is there, with c holding colour already
                        // multiplied by alpha. A veil of alpha 0.35 over an opaque ground keeps
                        // 0.65 of the ground's colour, and alpha stays 0.35 + 0.65 = 1.
                        c.r = l.color.r * a + c.r * (1 - a);
                        c.g = l.color.g * a + c.g * (1 - a);
                        c.b = l.color.b * a + c.b * (1 - a);
                        c.a = a + c.a * (1 - a);
                    }
                    acc[0] += c.r;
                    acc[1] += c.g;
                    acc[2] += c.b;
                    acc[3] += c.a;
                }
            const float n = kSamples * kSamples;
            uint8_t* o = &px[(static_cast<size_t>(y) * width + x) * 4];
            const float a = acc[3] / n;
            // PNG stores colour not multiplied by alpha, so the average is divided by its alpha. A
            // white edge pixel with 8 of 16 samples covered has 0.5 / 0.5 = 1, so it stays white
            // (255) with alpha 128 and gets no dark fringe. A fully empty pixel skips the
            // division, and the cap stops rounding from passing 255.
            for (int i = 0; i < 3; ++i) o[i] = static_cast<uint8_t>(a > 0 ? std::min(1.0f, acc[i] / n / a) * 255 + 0.5f : 0);
            o[3] = static_cast<uint8_t>(a * 255 + 0.5f);
        }
    const std::vector<uint8_t> png = engine::Png::Encode(px, width, size);
    // Binary mode keeps the bytes unchanged on systems that translate line ends. The unnamed
    // stream is flushed and closed at the end of this statement.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::printf("%s\n", file.c_str());
}

constexpr Rgba kWhite{1, 1, 1, 1};
// Slightly see-through, so a little of whatever lies behind the button shows.
constexpr Rgba kDisc{0.16f, 0.18f, 0.22f, 0.92f};
constexpr Rgba kGreen{0.22f, 0.68f, 0.33f, 1};
constexpr Rgba kRed{0.82f, 0.24f, 0.2f, 1};
constexpr Rgba kYellow{0.98f, 0.8f, 0.2f, 1};
// Middle of a square picture. The 3 : 2 pictures have their middle at (0.75, 0.5).
constexpr V2 kC{0.5f, 0.5f};

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: rigsmith_ui_sprites [OUT_DIR]\n"
                        "Draws the game screen's flat pictures into OUT_DIR (default: resources/Sprites/UI).\n";
    // The count is tested before the options, so --help followed by a second argument also ends
    // here. A bad command line returns 2 and help returns 0.
    if (argc > 2) {
        std::fprintf(stderr, "rigsmith_ui_sprites: one folder at most\n%s", usage);
        return 2;
    }
    const std::string arg = argc > 1 ? argv[1] : "";
    if (arg == "--help" || arg == "-h") {
        std::fputs(usage, stdout);
        return 0;
    }
    // An option is never a folder name.
    if (!arg.empty() && arg[0] == '-') {
        std::fprintf(stderr, "rigsmith_ui_sprites: unknown option %s\n%s", arg.c_str(), usage);
        return 2;
    }
    // The default is relative to the working directory, so the folder the tool is started from
    // decides where the pictures go. An empty argument counts as none.
    const std::string out = arg.empty() ? "resources/Sprites/UI" : arg;
    // Must come before the first Write, since opening a file for writing does not create its
    // folder. Missing parents are made too, an existing folder is left alone, and a failure
    // throws.
    std::filesystem::create_directories(out);
    auto F = [&](const std::string& name) { return out + "/" + name + ".png"; };

    // Play and stop: a coloured disc with a white sign.
    Write(F("Play"), 96, {{Circle(kC, 0.47f), kGreen},
                          {Polygon({{0.38f, 0.28f}, {0.74f, 0.5f}, {0.38f, 0.72f}}), kWhite}});
    Write(F("Stop"), 96, {{Circle(kC, 0.47f), kRed}, {Box(kC, {0.17f, 0.17f}, 0.03f), kWhite}});

    // Buttons tinted by the game (camera look turns green): drawn white on a dark disc.
    Write(F("CameraLook"), 80, {{Circle(kC, 0.47f), kDisc},
                                {Subtract(Box({0.46f, 0.5f}, {0.24f, 0.16f}, 0.04f), Circle({0.46f, 0.5f}, 0.07f)), kWhite},
                                {Polygon({{0.7f, 0.5f}, {0.84f, 0.38f}, {0.84f, 0.62f}}), kWhite}});
    // Four arrows share the centre as their tail, so the shafts join into a cross. The tips lie
    // 0.36 from the centre, within the disc's 0.47.
    Write(F("Move"), 80, {{Circle(kC, 0.47f), kDisc},
                          {Union(Union(Arrow(kC, {0.5f, 0.86f}, 0.07f, 0.14f), Arrow(kC, {0.5f, 0.14f}, 0.07f, 0.14f)),
                                 Union(Arrow(kC, {0.86f, 0.5f}, 0.07f, 0.14f), Arrow(kC, {0.14f, 0.5f}, 0.07f, 0.14f))),
                           kWhite}});
    // The arc leaves a gap of 90 degrees, from 330 round to 60. The head sits over the 60 degree
    // end and points clockwise into the gap.
    Write(F("Rotate"), 80, {{Circle(kC, 0.47f), kDisc},
                            {Union(Arc(kC, 0.26f, 0.08f, 60, 330), Polygon({{0.5f, 0.88f}, {0.5f, 0.6f}, {0.7f, 0.74f}})),
                             kWhite}});
    // The two grooves are painted over the white body, so they must stay last. As kDisc has alpha
    // 0.92, a little white shows through: red becomes 0.16 * 0.92 + 0.08 = 0.227, slightly lighter
    // than the disc.
    Write(F("Clear"), 80, {{Circle(kC, 0.47f), kDisc},
                           {Union(Box({0.5f, 0.42f}, {0.17f, 0.2f}, 0.03f), Box({0.5f, 0.68f}, {0.23f, 0.035f}, 0.02f)),
                            kWhite},
                           {Box({0.5f, 0.76f}, {0.07f, 0.04f}, 0.02f), kWhite},
                           {Union(Segment({0.43f, 0.33f}, {0.43f, 0.52f}, 0.035f), Segment({0.57f, 0.33f}, {0.57f, 0.52f}, 0.035f)),
                            kDisc}});

    // Palette: a cell frame, the highlight under the shown tab, and one symbol per category.
    Write(F("Cell"), 120, {{Box(kC, {0.48f, 0.48f}, 0.1f), {0.9f, 0.92f, 0.95f, 0.16f}},
                           {Subtract(Box(kC, {0.48f, 0.48f}, 0.1f), Box(kC, {0.45f, 0.45f}, 0.08f)), {1, 1, 1, 0.35f}}});
    Write(F("TabHighlight"), 64, {{Box(kC, {0.48f, 0.48f}, 0.14f), kYellow}});
    const Rgba ink = kWhite;
    // The whole outline is filled first, then the grey face is laid on it; swapped, the outline
    // would hide the face.
    Write(F("Tab_0"), 64, {{Polygon({{0.2f, 0.3f}, {0.5f, 0.16f}, {0.8f, 0.3f}, {0.8f, 0.68f}, {0.5f, 0.84f}, {0.2f, 0.68f}}), ink},
                           {Polygon({{0.5f, 0.52f}, {0.78f, 0.66f}, {0.5f, 0.8f}, {0.22f, 0.66f}}), {0.55f, 0.58f, 0.62f, 1}}});
    Write(F("Tab_1"), 64, {{Subtract(Circle(kC, 0.36f), Circle(kC, 0.2f)), ink}, {Circle(kC, 0.08f), ink}});
    {
        // Eight thick spokes, 45 degrees apart, stick out of a disc as teeth. Their round ends
        // reach 0.36 + 0.06 = 0.42 from the centre.
        Shape gear = Circle(kC, 0.26f);
        for (int i = 0; i < 8; ++i) {
            const float a = i * 3.14159265f / 4;
            gear = Union(gear, Segment(kC, kC + V2{std::cos(a), std::sin(a)} * 0.36f, 0.12f));
        }
        // The hole is cut after the spokes are joined. Each spoke starts at the centre, so a hole
        // cut earlier would be filled again.
        Write(F("Tab_2"), 64, {{Subtract(gear, Circle(kC, 0.1f)), ink}});
    }
    // The four strokes cross the ring at radius 0.27 and stop short of the middle: with their caps
    // they end 0.105 from the centre, which leaves a gap around the dot of radius 0.05.
    Write(F("Tab_3"), 64, {{Union(Ring(kC, 0.27f, 0.07f), Union(Segment({0.5f, 0.08f}, {0.5f, 0.36f}, 0.07f),
                                                                 Segment({0.5f, 0.64f}, {0.5f, 0.92f}, 0.07f))), ink},
                           {Union(Segment({0.08f, 0.5f}, {0.36f, 0.5f}, 0.07f), Segment({0.64f, 0.5f}, {0.92f, 0.5f}, 0.07f)), ink},
                           {Circle(kC, 0.05f), ink}});
    Write(F("Tab_4"), 64, {{Union(Union(Box({0.5f, 0.56f}, {0.42f, 0.06f}, 0.05f), Segment({0.5f, 0.14f}, {0.5f, 0.86f}, 0.13f)),
                                  Box({0.5f, 0.2f}, {0.18f, 0.05f}, 0.04f)), ink}});
    Write(F("Tab_5"), 64, {{Polygon({{0.5f, 0.1f}, {0.8f, 0.3f}, {0.8f, 0.72f}, {0.5f, 0.86f}, {0.2f, 0.72f}, {0.2f, 0.3f}}), ink},
                           {Polygon({{0.5f, 0.2f}, {0.5f, 0.78f}, {0.28f, 0.68f}, {0.28f, 0.35f}}), {0.55f, 0.58f, 0.62f, 1}}});
    Write(F("Tab_6"), 64, {{Box({0.5f, 0.4f}, {0.3f, 0.18f}, 0.04f), ink},
                           {Box({0.5f, 0.66f}, {0.2f, 0.12f}, 0.04f), ink},
                           {Box({0.5f, 0.66f}, {0.12f, 0.06f}, 0.02f), {0.35f, 0.6f, 0.85f, 1}}});

    // Control button icons by TypeControl value: none, forward, back, left, right, action 1 to 4.
    const std::vector<Layer> disc = {{Circle(kC, 0.47f), kDisc}, {Ring(kC, 0.44f, 0.03f), {1, 1, 1, 0.5f}}};
    // Works on a copy of the shared disc layers, so one button's sign does not carry over to the
    // next. The sign goes in last to lie on top.
    auto Control = [&](const std::string& name, Shape sign) {
        std::vector<Layer> l = disc;
        l.push_back({sign, kWhite});
        Write(F(name), 96, l);
    };
    Control("Control_0", Segment({0.32f, 0.5f}, {0.68f, 0.5f}, 0.08f));
    Control("Control_1", Polygon({{0.5f, 0.76f}, {0.26f, 0.36f}, {0.74f, 0.36f}}));
    Control("Control_2", Polygon({{0.5f, 0.24f}, {0.74f, 0.64f}, {0.26f, 0.64f}}));
    Control("Control_3", Polygon({{0.24f, 0.5f}, {0.64f, 0.26f}, {0.64f, 0.74f}}));
    Control("Control_4", Polygon({{0.76f, 0.5f}, {0.36f, 0.74f}, {0.36f, 0.26f}}));
    // Digits 1 to 4 become Control_5 to Control_8, following the four directions. The number in
    // the file name must stay in step with the control's value.
    for (int d = 1; d <= 4; ++d) Control("Control_" + std::to_string(4 + d), Digit(d, kC, 0.42f));
    // Joysticks: a ring with a knob, readable over any ground.
    Write(F("StickRing"), 256, {{Circle(kC, 0.46f), {0.08f, 0.1f, 0.14f, 0.28f}},
                                {Ring(kC, 0.44f, 0.035f), {1, 1, 1, 0.85f}},
                                {Ring(kC, 0.25f, 0.012f), {1, 1, 1, 0.3f}},
                                {Polygon({{0.5f, 0.93f}, {0.45f, 0.85f}, {0.55f, 0.85f}}), {1, 1, 1, 0.7f}},
                                {Polygon({{0.5f, 0.07f}, {0.55f, 0.15f}, {0.45f, 0.15f}}), {1, 1, 1, 0.7f}},
                                {Polygon({{0.07f, 0.5f}, {0.15f, 0.45f}, {0.15f, 0.55f}}), {1, 1, 1, 0.7f}},
                                {Polygon({{0.93f, 0.5f}, {0.85f, 0.55f}, {0.85f, 0.45f}}), {1, 1, 1, 0.7f}}});
    // The darker, see-through circle is larger than the pale one, so 0.05 of it remains visible as
    // a rim.
    Write(F("StickKnob"), 128, {{Circle(kC, 0.47f), {0.08f, 0.1f, 0.14f, 0.35f}},
                                {Circle(kC, 0.42f), {0.96f, 0.97f, 1.0f, 0.95f}},
                                {Ring(kC, 0.3f, 0.03f), {0.6f, 0.64f, 0.7f, 1}},
                                {Circle(kC, 0.08f), {0.6f, 0.64f, 0.7f, 1}}});

    // Menu pictures, 3 : 2. A landscape of the campaign: sky, hills, a road to a flag.
    const float wide = 1.5f;
    const Rgba sky{0.55f, 0.76f, 0.95f, 1}, hillFar{0.45f, 0.66f, 0.42f, 1}, hillNear{0.33f, 0.56f, 0.3f, 1};
    const Rgba road{0.78f, 0.66f, 0.47f, 1}, wood{0.72f, 0.5f, 0.27f, 1}, steel{0.3f, 0.33f, 0.38f, 1};
    // Returns a fresh list each time, so a caller can add layers to it without changing the other
    // pictures.
    auto landscape = [&](bool grey) {
        auto g = [&](Rgba c) {
            if (!grey) return c;
            // Weighs the channels by how bright they look, then dims them, with blue kept a little
            // higher for a cool tint. The sky gives 0.165 + 0.448 + 0.105 = 0.718, so red and
            // green become 0.574 and blue 0.610. Alpha is unchanged.
            const float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
            return Rgba{l * 0.8f, l * 0.8f, l * 0.85f, c.a};
        };
        // Painted from back to front. The hills are large circles centred below the picture, so
        // just their tops show: the near one peaks at -1.3 + 1.55 = 0.25. The road runs up to 0.3,
        // where the flag pole starts.
        std::vector<Layer> l = {{Box({0.75f, 0.5f}, {0.75f, 0.5f}, 0), g(sky)},
                                {Circle({1.2f, 0.78f}, 0.09f), g({1, 0.93f, 0.6f, 1})},
                                {Circle({0.3f, -0.35f}, 0.75f), g(hillFar)},
                                {Circle({1.25f, -0.45f}, 0.8f), g(hillFar)},
                                {Circle({0.75f, -1.3f}, 1.55f), g(hillNear)},
                                {Polygon({{0.55f, 0.0f}, {0.95f, 0.0f}, {0.8f, 0.3f}, {0.74f, 0.3f}}), g(road)},
                                {Segment({0.77f, 0.3f}, {0.77f, 0.52f}, 0.018f), g(steel)},
                                {Polygon({{0.78f, 0.52f}, {0.78f, 0.42f}, {0.9f, 0.47f}}), g({0.86f, 0.22f, 0.2f, 1})}};
        return l;
    };
    WriteWide(F("LevelOpen"), 200, wide, landscape(false));
    {
        std::vector<Layer> l = landscape(true);
        // The dark veil comes after the landscape and before the padlock, so it dims the scene but
        // not the lock.
        l.push_back({Box({0.75f, 0.5f}, {0.75f, 0.5f}, 0), {0.1f, 0.1f, 0.12f, 0.35f}});
        // A half ring whose ends stand at y 0.55, the top of the lock's body (0.42 + 0.13). Move
        // one and the other must follow, or the shackle comes loose.
        l.push_back({Arc({0.75f, 0.55f}, 0.12f, 0.05f, 0, 180), {0.85f, 0.86f, 0.88f, 1}});
        l.push_back({Box({0.75f, 0.42f}, {0.17f, 0.13f}, 0.03f), {0.85f, 0.86f, 0.88f, 1}});
        l.push_back({Circle({0.75f, 0.44f}, 0.035f), {0.25f, 0.26f, 0.3f, 1}});
        WriteWide(F("LevelLocked"), 200, wide, l);
    }
    // The same picture as LevelOpen, stored under a second name.
    WriteWide(F("ModeCampaign"), 200, wide, landscape(false));
    {
        // Sandbox: a machine of blocks on open ground.
        std::vector<Layer> l = {{Box({0.75f, 0.5f}, {0.75f, 0.5f}, 0), sky},
                                {Box({0.75f, 0.1f}, {0.75f, 0.2f}, 0), {0.5f, 0.62f, 0.4f, 1}}};
        // Blocks are 0.19 wide and stand 0.2 apart, which leaves a thin 0.01 line of background
        // between them.
        for (int i = 0; i < 3; ++i) l.push_back({Box({0.45f + i * 0.2f, 0.42f}, {0.095f, 0.095f}, 0.01f), wood});
        // Rests on the middle block: its lower edge, 0.61 - 0.095, equals the row's upper edge,
        // 0.42 + 0.095 = 0.515.
        l.push_back({Box({0.65f, 0.61f}, {0.095f, 0.095f}, 0.01f), {0.25f, 0.5f, 0.8f, 1}});
        // The wheels are added after the blocks because they overlap them: a wheel reaches up to
        // 0.39, while the blocks begin at 0.325. The pale hubs then go over the wheels.
        l.push_back({Circle({0.45f, 0.3f}, 0.09f), steel});
        l.push_back({Circle({0.85f, 0.3f}, 0.09f), steel});
        l.push_back({Circle({0.45f, 0.3f}, 0.035f), {0.8f, 0.8f, 0.82f, 1}});
        l.push_back({Circle({0.85f, 0.3f}, 0.035f), {0.8f, 0.8f, 0.82f, 1}});
        l.push_back({Box({1.2f, 0.34f}, {0.06f, 0.06f}, 0.005f), {0.7f, 0.7f, 0.72f, 1}});
        l.push_back({Box({1.3f, 0.34f}, {0.06f, 0.06f}, 0.005f), {0.72f, 0.5f, 0.27f, 0.7f}});
        WriteWide(F("ModeSandbox"), 200, wide, l);
    }
    {
        // A ready-made machine without a preview of its own yet.
        std::vector<Layer> l = {{Box({0.75f, 0.5f}, {0.75f, 0.5f}, 0), {0.22f, 0.26f, 0.33f, 1}},
                                {Box({0.75f, 0.18f}, {0.75f, 0.06f}, 0), {0.3f, 0.35f, 0.42f, 1}},
                                {Box({0.75f, 0.5f}, {0.38f, 0.12f}, 0.02f), wood},
                                {Box({0.62f, 0.68f}, {0.12f, 0.08f}, 0.02f), {0.25f, 0.5f, 0.8f, 1}},
                                {Circle({0.48f, 0.34f}, 0.11f), steel},
                                {Circle({1.02f, 0.34f}, 0.11f), steel},
                                {Circle({0.48f, 0.34f}, 0.04f), {0.85f, 0.7f, 0.3f, 1}},
                                {Circle({1.02f, 0.34f}, 0.04f), {0.85f, 0.7f, 0.3f, 1}}};
        WriteWide(F("Machine"), 200, wide, l);
    }

    // Level cell icons: not conquered yet, locked.
    const Rgba gold{0.98f, 0.78f, 0.2f, 1}, goldDark{0.8f, 0.55f, 0.1f, 1};
    // The hook starts at the left (180 degrees), passes over the top and ends at -60 degrees, near
    // (0.575, 0.47). The short stroke takes over there and leads down to the middle above the dot.
    Write(F("Question"), 96, {{Circle(kC, 0.47f), gold},
                              {Arc({0.5f, 0.6f}, 0.15f, 0.1f, -60, 180), kWhite},
                              {Segment({0.57f, 0.48f}, {0.5f, 0.4f}, 0.1f), kWhite},
                              {Circle({0.5f, 0.22f}, 0.06f), kWhite}});
    Write(F("Lock"), 96, {{Circle(kC, 0.47f), {0.2f, 0.22f, 0.27f, 0.95f}},
                          {Arc({0.5f, 0.55f}, 0.14f, 0.07f, 0, 180), kWhite},
                          {Box({0.5f, 0.4f}, {0.21f, 0.15f}, 0.03f), kWhite},
                          {Circle({0.5f, 0.42f}, 0.04f), {0.2f, 0.22f, 0.27f, 1}}});

    // Coins and the coins panel's cells.
    auto coin = [&](V2 c, float r) {
        // Returns layers rather than one shape because a coin needs two colours. The gold disc
        // leaves a dark rim of 0.16 r, and all parts scale with r. Callers append the whole list
        // to their own.
        return std::vector<Layer>{{Circle(c, r), goldDark}, {Circle(c, r * 0.84f), gold}, {Ring(c, r * 0.6f, r * 0.1f), goldDark}};
    };
    Write(F("Coin"), 96, coin(kC, 0.46f));
    {
        std::vector<Layer> l;
        for (int i = 0; i < 3; ++i) {
            // Each coin is placed up and to the right of the last, at (0.4, 0.3), (0.5, 0.47) and
            // (0.6, 0.64). They are nearer than two radii, so each covers part of the one before.
            auto c = coin({0.4f + 0.1f * i, 0.3f + 0.17f * i}, 0.22f);
            l.insert(l.end(), c.begin(), c.end());
        }
        l.push_back({Union(Segment({0.78f, 0.82f}, {0.78f, 0.58f}, 0.07f), Segment({0.66f, 0.7f}, {0.9f, 0.7f}, 0.07f)), kWhite});
        Write(F("FreeCoins"), 160, l);
    }
    {
        std::vector<Layer> l = {{Segment({0.3f, 0.15f}, {0.3f, 0.88f}, 0.05f), {0.85f, 0.86f, 0.88f, 1}},
                                {Polygon({{0.32f, 0.88f}, {0.32f, 0.58f}, {0.75f, 0.73f}}), {0.86f, 0.22f, 0.2f, 1}}};
        auto c = coin({0.68f, 0.3f}, 0.2f);
        // Appended after the flag, so the coin lies in front where they meet.
        l.insert(l.end(), c.begin(), c.end());
        Write(F("CoinsLevels"), 160, l);
    }
    {
        std::vector<Layer> l = {{Union(Arc(kC, 0.3f, 0.08f, 30, 320), Polygon({{0.74f, 0.82f}, {0.72f, 0.56f}, {0.94f, 0.66f}})), kWhite}};
        // Radius 0.17 fits inside the arrow ring, whose inner edge is at 0.3 - 0.04 = 0.26.
        auto c = coin(kC, 0.17f);
        l.insert(l.end(), c.begin(), c.end());
        Write(F("CoinsReplay"), 160, l);
    }
    {
        std::vector<Layer> l = coin({0.34f, 0.5f}, 0.26f);
        // Two crossed strokes make a times sign between the coin, which ends at x 0.6, and the
        // digit 2 added next.
        l.push_back({Union(Segment({0.62f, 0.38f}, {0.74f, 0.56f}, 0.05f), Segment({0.62f, 0.56f}, {0.74f, 0.38f}, 0.05f)), kWhite});
        l.push_back({Digit(2, {0.86f, 0.47f}, 0.22f), kWhite});
        Write(F("CoinsDouble"), 160, l);
    }

    // Menu buttons: settings, machines, coins, back.
    {
        // Built like the gear of Tab_2 but smaller: the teeth end at 0.33 + 0.055 = 0.385, which
        // keeps them within the 0.47 disc.
        Shape gear = Circle(kC, 0.24f);
        for (int i = 0; i < 8; ++i) {
            const float a = i * 3.14159265f / 4;
            gear = Union(gear, Segment(kC, kC + V2{std::cos(a), std::sin(a)} * 0.33f, 0.11f));
        }
        // The hole is cut from the white layer alone, so the dark disc below shows through it.
        Write(F("Settings"), 96, {{Circle(kC, 0.47f), kDisc}, {Subtract(gear, Circle(kC, 0.1f)), kWhite}});
    }
    Write(F("Machines"), 96, {{Circle(kC, 0.47f), kDisc},
                              {Box({0.5f, 0.52f}, {0.25f, 0.09f}, 0.02f), kWhite},
                              {Box({0.42f, 0.66f}, {0.08f, 0.06f}, 0.02f), kWhite},
                              {Circle({0.34f, 0.36f}, 0.08f), kWhite},
                              {Circle({0.66f, 0.36f}, 0.08f), kWhite}});
    {
        std::vector<Layer> l = {{Circle(kC, 0.47f), kDisc}};
        auto c = coin(kC, 0.3f);
        l.insert(l.end(), c.begin(), c.end());
        Write(F("Coins"), 96, l);
    }
    // Runs from right to left, as the second point is the tip. With a head of 0.2 the shaft ends
    // at x 0.44.
    Write(F("Back"), 96, {{Circle(kC, 0.47f), kDisc}, {Arrow({0.74f, 0.5f}, {0.24f, 0.5f}, 0.1f, 0.2f), kWhite}});
    return 0;
}
