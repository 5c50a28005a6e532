/*
 * Creates textures in memory and shares the loaded ones by path. Decoding is left to
 * pictureLoader, so it has to be set before the first Load.
 */
#include "engine/render/Texture.h"

#include <map>

#include "engine/core/Log.h"

namespace engine {

namespace {
std::map<std::string, std::shared_ptr<Texture>>& Cache() {
    static std::map<std::string, std::shared_ptr<Texture>> c;
    return c;
}
}  // namespace

Texture::Texture(int w, int h, Format f) : width(w), height(h), format(f) {
    // Widening before multiplying keeps large sizes from overflowing int.
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels()), 0);
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    auto& cache = Cache();
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    std::shared_ptr<Texture> t = pictureLoader ? pictureLoader(path) : nullptr;
    if (!t) Log::Warning("Texture", "picture \"" + path + "\" could not be read");
    else t->name = path;
    // Null is stored too, so a failed path stays null until ClearCache, even if the loader could
    // read it later.
    cache[path] = t;  // a missing picture is reported once
    return t;
}

// Textures still held elsewhere live on; a later Load of their path makes a separate one.
void Texture::ClearCache() { Cache().clear(); }

std::shared_ptr<Texture> Texture::White() {
    static std::shared_ptr<Texture> white = [] {
        auto t = std::make_shared<Texture>(1, 1);
        t->name = "white";
        t->pixels = {255, 255, 255, 255};
        return t;
    }();
    return white;
}

}  // namespace engine
