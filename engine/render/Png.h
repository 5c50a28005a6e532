#pragma once
// PNG files of 8-bit RGBA pictures (libpng's simplified API).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Pixels read back from a render target or the screen: RGBA8, rows from the top down.
struct PixelImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool empty() const { return width <= 0 || height <= 0; }
    // The pixel at (x, y) counted from the lower-left corner, as the renderer's coordinates are.
    const uint8_t* PixelFromBottom(int x, int y) const {
        return rgba.data() + (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    }
};

namespace Png {
// Encodes RGBA8 pixels (rows from the top down); empty on failure, with one log line.
std::vector<uint8_t> Encode(const uint8_t* rgba, int width, int height);
inline std::vector<uint8_t> Encode(const std::vector<uint8_t>& rgba, int width, int height) {
    return rgba.size() >= static_cast<size_t>(width) * static_cast<size_t>(height) * 4 ? Encode(rgba.data(), width, height)
                                                                                         : std::vector<uint8_t>{};
}
inline std::vector<uint8_t> Encode(const PixelImage& image) { return Encode(image.rgba, image.width, image.height); }
// Decodes any PNG into RGBA8; nullopt with the reason in `error`.
std::optional<PixelImage> Decode(const uint8_t* bytes, size_t size, std::string* error = nullptr);
}  // namespace Png

}  // namespace engine
