/*
 * Converts between RGBA8 pixels in memory and PNG bytes with libpng's simplified API. Failures
 * come back as values: Encode logs and returns an empty vector, while Decode returns nullopt and
 * fills the optional error string.
 */
#include "engine/render/Png.h"

#include <png.h>

#include <cstring>

#include "engine/core/Log.h"

namespace engine::Png {

std::vector<uint8_t> Encode(const uint8_t* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0) {
        Log::Warning("Png", "nothing to encode");
        return {};
    }
    png_image image;
    // libpng requires the control structure to be zeroed, with the version set, before its first
    // use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer given, this call only works out the size needed; the second one writes.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr)) {
        Log::Warning("Png", std::string("encoding failed: ") + image.message);
        png_image_free(&image);
        return {};
    }
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba, 0, nullptr)) {
        Log::Warning("Png", std::string("encoding failed: ") + image.message);
        png_image_free(&image);
        return {};
    }
    // The second call stores the number of bytes it really wrote in size.
    out.resize(size);
    return out;
}

std::optional<PixelImage> Decode(const uint8_t* bytes, size_t size, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!bytes || !png_image_begin_read_from_memory(&image, bytes, size)) {
        if (error) *error = bytes ? image.message : "no data";
        png_image_free(&image);
        return std::nullopt;
    }
    // Set between the two read calls: it makes libpng convert to RGBA8, and PNG_IMAGE_SIZE depends
    // on it.
    image.format = PNG_FORMAT_RGBA;
    PixelImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        if (error) *error = image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

}  // namespace engine::Png
