/*
 * Decodes PNG data into RGBA sprites and lets component fields store them. Both PNG entry points
 * open a libpng image and hand it to Finish, which checks, decodes and frees it. Save writes a
 * path or, for a sprite without one, an id that it registers in a weak table; Load sends a path to
 * Resources and looks an id up in that table. One mutex guards the table, which does not keep
 * sprites alive.
 */
#include "engine/resources/Sprite.h"

#include <png.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/resources/Resources.h"

namespace engine {
namespace {
// Ids start at 1, so 0 stands for no sprite; the atomic add keeps them distinct when threads
// create sprites at once.
std::atomic<uint64_t> gNextId{1};
// Pictures larger than this are refused rather than allowed to exhaust memory (downloaded banners).
constexpr png_uint_32 kMaxSide = 8192;

std::mutex& LiveMutex() {
    static std::mutex m;
    return m;
}
std::unordered_map<uint64_t, std::weak_ptr<Sprite>>& Live() {
    static std::unordered_map<uint64_t, std::weak_ptr<Sprite>> m;
    return m;
}

// Takes over an image whose header has been read and frees it on success and failure alike, so
// callers must not free it again.
std::shared_ptr<Sprite> Finish(png_image& img, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Sprite> {
        if (error) *error = why;
        png_image_free(&img);
        return nullptr;
    };
    if (PNG_IMAGE_FAILED(img)) return fail(img.message);
    // The header gives the size before any pixel memory is reserved. At the limit, 8192 x 8192 x 4
    // bytes is 256 MiB.
    if (img.width == 0 || img.height == 0 || img.width > kMaxSide || img.height > kMaxSide)
        return fail("picture of " + std::to_string(img.width) + " x " + std::to_string(img.height) +
                    " pixels is not supported (at most " + std::to_string(kMaxSide) + " a side)");
    // Must come before PNG_IMAGE_SIZE, which works out the buffer size from the format.
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) return fail(img.message);
    auto s = Sprite::Create(static_cast<int>(img.width), static_cast<int>(img.height), std::move(pixels));
    png_image_free(&img);
    return s;
}
}  // namespace

Sprite::Sprite() : id_(gNextId.fetch_add(1)) {}

Color Sprite::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    // Widened to size_t before multiplying, so a large picture cannot overflow int. With width 10,
    // pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

std::shared_ptr<Sprite> Sprite::Create(int width, int height, std::vector<uint8_t> rgba) {
    auto s = std::make_shared<Sprite>();
    s->width = width;
    s->height = height;
    // Forces the buffer to the length GetPixel relies on: missing bytes become 0 and surplus ones
    // are cut off.
    rgba.resize(static_cast<size_t>(width) * height * 4);
    s->pixels = std::move(rgba);
    return s;
}

std::shared_ptr<Sprite> Sprite::FromPng(const void* data, size_t size, std::string* error) {
    png_image img;
    // libpng expects the struct zeroed and its version set before a read begins.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) {
        if (error) *error = img.message;
        png_image_free(&img);
        return nullptr;
    }
    return Finish(img, error);
}

std::shared_ptr<Sprite> Sprite::FromPngFile(const std::string& file, std::string* error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, file.c_str())) {
        if (error) *error = img.message;
        png_image_free(&img);
        return nullptr;
    }
    return Finish(img, error);
}

void Sprite::KeepFindable(const std::shared_ptr<Sprite>& s) {
    if (!s) return;
    std::lock_guard lock(LiveMutex());
    auto& live = Live();
    // Drop entries of sprites that are gone so the table stays small.
    if (live.size() > 64)
        for (auto it = live.begin(); it != live.end();) it = it->second.expired() ? live.erase(it) : std::next(it);
    live[s->id()] = s;
}

std::shared_ptr<Sprite> Sprite::FindLive(uint64_t id) {
    std::lock_guard lock(LiveMutex());
    auto it = Live().find(id);
    // The entry may outlast its sprite; lock() then gives null, the same answer as for an unknown
    // id.
    return it == Live().end() ? nullptr : it->second.lock();
}

Json FieldIO<std::shared_ptr<Sprite>>::Save(const std::shared_ptr<Sprite>& s, Reflector&) {
    if (!s) return nullptr;
    if (!s->path.empty()) return s->path;
    Sprite::KeepFindable(s);
    return "#" + std::to_string(s->id());
}

bool FieldIO<std::shared_ptr<Sprite>>::Load(const Json& j, std::shared_ptr<Sprite>& s, Reflector&, std::string& why) {
    if (j.is_null()) {
        s = nullptr;
        return true;
    }
    if (!j.is_string()) return why = "expected a sprite path", false;
    const std::string text = j.get<std::string>();
    if (text.empty()) {
        s = nullptr;
        return true;
    }
    if (text[0] == '#') {
        char* end = nullptr;
        const uint64_t id = std::strtoull(text.c_str() + 1, &end, 10);
        // Trailing characters make the id invalid, so "#12x" fails instead of finding sprite 12.
        s = *end ? nullptr : Sprite::FindLive(id);
        if (!s) return why = "the picture \"" + text + "\" no longer exists", false;
        return true;
    }
    std::string error;
    auto loaded = Resources::LoadSprite(text, &error);
    // A path that cannot be loaded leaves the field's current sprite in place.
    if (!loaded) return why = error, false;
    s = std::move(loaded);
    return true;
}

}  // namespace engine
