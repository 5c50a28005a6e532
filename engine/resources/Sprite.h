#pragma once
// A picture for the UI and for textures: RGBA8 pixels from the top row down, with the pixels-per-unit and
// the pivot the UI uses to size and place it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

namespace engine {

class Sprite {
public:
    std::string path;  // resource path without extension ("Sprites/Play"); "" when not from the resource folder
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, RGBA, top row first
    float pixelsPerUnit = 100.0f;
    Vec2 pivot{0.5f, 0.5f};  // 0..1 from the bottom-left corner

    // Unique in the process; renderers key their textures on it.
    uint64_t id() const { return id_; }
    Vec2 size() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }  // in world units
    // The pixel at column x, row y counted from the top.
    Color GetPixel(int x, int y) const;

    static std::shared_ptr<Sprite> Create(int width, int height, std::vector<uint8_t> rgba);
    // PNG decoding; null with the reason in `error` when the data is not a usable PNG.
    static std::shared_ptr<Sprite> FromPng(const void* data, size_t size, std::string* error = nullptr);
    static std::shared_ptr<Sprite> FromPngFile(const std::string& file, std::string* error = nullptr);
    // A sprite that was written into a field by Save (one without a path), while it is still alive.
    static std::shared_ptr<Sprite> FindLive(uint64_t id);
    static void KeepFindable(const std::shared_ptr<Sprite>& s);

    Sprite();

private:
    uint64_t id_;
};

// Sprite fields of components: a resource path ("Sprites/Play") in templates and scenes. A sprite made at run
// time (a screenshot) has no path; it is written as "#<id>" so that copies made by Instantiate share it.
template <>
struct FieldIO<std::shared_ptr<Sprite>> {
    static Json Save(const std::shared_ptr<Sprite>& s, Reflector&);
    static bool Load(const Json& j, std::shared_ptr<Sprite>& s, Reflector&, std::string& why);
};

}  // namespace engine
