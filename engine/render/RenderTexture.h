#pragma once
// An off-screen target a camera renders into: RGBA8 colour and a depth buffer of 16 (or 24) bits.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Png.h"

namespace engine {

class RenderTexture {
public:
    RenderTexture(int width, int height, int depthBits = 16);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int depthBits() const { return depthBits_; }

    // A target of that size from a small pool; hand it back with ReleaseTemporary (which also resets the handle).
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depthBits = 16);
    static void ReleaseTemporary(std::shared_ptr<RenderTexture>& rt);

    // What the last camera drew into it, read back from the GPU: width × height RGBA8, rows from the top down.
    // Without a GPU (headless) it holds the clear colour of the last camera that rendered into it; before any
    // rendering it is transparent black.
    PixelImage ReadPixels() const;
    // Frame number of the last rendering into it (0 = never).
    uint64_t renderedFrame() const { return renderedFrame_; }

    // Renderer side.
    mutable std::shared_ptr<void> gpu;
    std::vector<uint8_t> cpuPixels;  // headless contents, top row first
    uint64_t renderedFrame_ = 0;

private:
    int width_, height_, depthBits_;
};

}  // namespace engine
