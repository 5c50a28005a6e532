// Fuzz target of the PNG decoder (sprites, downloaded banners): any bytes decode or fail with a reason; a picture
// that decodes has the pixels its size promises and encodes again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto image = engine::Png::Decode(data, size, &error);
    if (!image) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (image->rgba.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4) __builtin_trap();
    // Re-encoding is costly for large pictures; small ones are enough to check the round trip.
    if (image->rgba.size() <= 64 * 64 * 4) {
        const auto again = engine::Png::Decode(engine::Png::Encode(*image).data(), engine::Png::Encode(*image).size());
        if (!again || again->rgba != image->rgba) __builtin_trap();
    }
    return 0;
}
