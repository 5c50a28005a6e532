#pragma once
// Draws the screen canvases into the window after the 3D scene, through the renderer's overlay hook: one
// small shader (GLSL 3.30 core or ES 3.00), the triangles of one texture and clip batched together wherever
// nothing drawn between them covers them.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {

// One run of triangles in screen pixels with one texture and one clip rectangle. A layered batch holds sprites
// of one size, each a layer of one array texture (the same texels, so the same picture): `sprites` names the
// sprite of each run of vertices, from its first vertex on.
struct UiBatch {
    UiTexture texture;
    bool clipped = false;
    Rect clip;
    std::vector<UiVertex> vertices;  // positions in screen pixels
    std::vector<uint32_t> indices;
    bool layered = false;
    std::vector<std::pair<uint32_t, std::shared_ptr<Sprite>>> sprites;
};

class UiRenderer {
public:
    // Every canvas's graphics as batches, back to front (the same headless and in a window).
    static std::vector<UiBatch> BuildBatches();
    // Hooks the drawing into the renderer (windowed runs).
    static void Install();
    static void Uninstall();
    static int batchesLastFrame;
    // False batches only neighbours in draw order, each sprite a texture of its own: the same picture in more
    // calls, for comparing.
    static bool joinBatches;
};

}  // namespace engine
