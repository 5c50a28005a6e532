/*
 * Reads the drawn screen back from the renderer, encodes it as PNG and writes the file, stopping
 * at the first step that fails.
 */
#include "engine/app/Screenshot.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"

namespace engine {

bool Screenshot::Capture(const std::string& path) {
    PixelImage image = Renderer::Get().ReadScreenPixels();
    if (image.empty()) {
        Log::Warning("Screenshot", "nothing was drawn (no GPU renderer); no screenshot written to " + path);
        return false;
    }
    // Encoding finishes before the file is touched, so a failed encode leaves an earlier picture
    // in place.
    std::vector<uint8_t> png = Png::Encode(image);
    if (png.empty()) return false;  // the encoder logged why
    if (!AtomicFile::Write(path, png)) return false;
    Log::Info("Screenshot", "wrote " + path + " (" + std::to_string(image.width) + "x" + std::to_string(image.height) + ")");
    return true;
}

}  // namespace engine
