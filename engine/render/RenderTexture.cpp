/*
 * Creates render targets and recycles temporary ones through a small pool shared by the whole
 * process. ReleaseTemporary puts a target in the pool, and GetTemporary takes it out again when
 * width, height and depth bits match exactly.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/render/RenderDevice.h"

namespace engine {

namespace {
struct Pool {
    std::vector<std::shared_ptr<RenderTexture>> free;
};
Pool& ThePool() {
    static Pool p;
    return p;
}
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : width_(std::max(1, width)), height_(std::max(1, height)), depthBits_(depthBits) {}

RenderTexture::~RenderTexture() = default;

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBits) {
    auto& pool = ThePool().free;
    for (auto it = pool.begin(); it != pool.end(); ++it)
        if ((*it)->width() == width && (*it)->height() == height && (*it)->depthBits() == depthBits) {
            auto rt = *it;
            pool.erase(it);
            // A reused target must look unrendered: with frame 0, ReadPixels goes to the zeroed
            // CPU pixels instead of the last user's picture on the GPU.
            rt->renderedFrame_ = 0;
            std::fill(rt->cpuPixels.begin(), rt->cpuPixels.end(), uint8_t(0));
            return rt;
        }
    return std::make_shared<RenderTexture>(width, height, depthBits);
}

void RenderTexture::ReleaseTemporary(std::shared_ptr<RenderTexture>& rt) {
    if (!rt) return;
    auto& pool = ThePool().free;
    // The pool keeps at most four targets; beyond that the handle is simply dropped.
    if (pool.size() < 4) pool.push_back(rt);
    rt.reset();
}

PixelImage RenderTexture::ReadPixels() const { return ReadTargetPixels(*this); }

}  // namespace engine
