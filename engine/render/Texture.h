#pragma once
// An RGBA8 (or single-channel) picture in memory that the renderer uploads when it draws with it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture {
public:
    enum class Format { RGBA8, R8 };
    Texture() = default;
    Texture(int w, int h, Format f = Format::RGBA8);

    std::string name;
    int width = 0, height = 0;
    Format format = Format::RGBA8;
    // Rows from the top down, tightly packed.
    std::vector<uint8_t> pixels;
    bool filterLinear = true;
    bool repeat = true;

    int channels() const { return format == Format::RGBA8 ? 4 : 1; }
    void MarkChanged() { ++version_; }
    uint64_t version() const { return version_; }

    // A texture from a picture in the resource folder (a sprite path without extension); null and one log line
    // when it cannot be read. Cached by path.
    static std::shared_ptr<Texture> Load(const std::string& path);
    // Decodes a picture by resource path; set by the render layer to the resource folder's sprite loader.
    static inline std::function<std::shared_ptr<Texture>(const std::string& path)> pictureLoader;
    static void ClearCache();
    // Plain white, for materials without a texture.
    static std::shared_ptr<Texture> White();

    // Renderer-owned GPU copy; released with the texture.
    mutable std::shared_ptr<void> gpu;
    mutable uint64_t gpuVersion = 0;

private:
    uint64_t version_ = 1;
};

}  // namespace engine
