#pragma once
// The off-screen photo studio the picture tools share: the game's renderer on SDL's offscreen video driver, a sun
// and a camera that renders into a target twice the picture's size, the picture shrunk back for smooth edges.
//
//   tools::Studio studio("rigsmith_icons", options, 100, 100, sunDirection);
//   if (!studio.Init()) return 1;
//   ... instantiate what to photograph, run a frame ...
//   studio.Frame(tools::DrawnBounds(object), viewDirection);
//   studio.Write(studio.Shoot(), file);
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/math/Math.h"
#include "engine/render/Png.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace tools {

struct Bounds {
    engine::Vec3 min{1e9f}, max{-1e9f};
    bool empty() const { return min.x > max.x; }
    void Add(const engine::Vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void Add(const Bounds& b) {
        if (!b.empty()) Add(b.min), Add(b.max);
    }
};

// The drawn part of an object: every vertex of its visible meshes in world space.
Bounds DrawnBounds(engine::GameObject* go);

// Box filter of img down to width x height (whole factors), colour weighted by alpha so edges against a clear
// ground do not darken.
std::vector<uint8_t> Shrink(const engine::PixelImage& img, int width, int height);

// The resource folder the picture tools read and write unless told otherwise: the source tree's, where the
// shipped pictures live (the copy beside the programs is rebuilt from it), else the one beside the program.
std::string DefaultResources();

// Reads "--size N" style whole numbers in [lo, hi]; false (with one line on stderr naming the tool) otherwise.
bool ParseWhole(const char* tool, const char* option, const std::string& text, int lo, int hi, int& out);

class Studio {
public:
    // `options` gives the scene, resources and the like; the window and the data folder are the studio's. With
    // `ownRig` the studio brings its sun and camera into the empty world; without, a scene's own are used.
    Studio(const std::string& tool, engine::AppOptions options, int width, int height,
           const engine::Vec3& sunDirection = {0.5f, -1.0f, 0.8f}, bool ownRig = true);
    ~Studio();
    Studio(const Studio&) = delete;
    Studio& operator=(const Studio&) = delete;

    bool Init();
    engine::App& app() { return *app_; }
    engine::Camera* camera() const { return camera_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Points the camera from direction `view` (towards the eye) at `b` so all of it is in the picture.
    void Frame(const Bounds& b, const engine::Vec3& view);
    // Renders one frame and reads the picture back, at twice the picture's size; empty when nothing came back.
    engine::PixelImage Shoot();
    // The same through another camera (a scene's own), which is left as it was found.
    engine::PixelImage ShootWith(engine::Camera& camera);
    // Shrinks `img` to the picture's size and writes it as a PNG; false with one log line when it cannot.
    bool Write(const engine::PixelImage& img, const std::string& file) const;

private:
    std::string tool_;
    engine::AppOptions options_;
    int width_, height_;
    engine::Vec3 sun_;
    bool ownRig_;
    std::unique_ptr<engine::App> app_;
    engine::Camera* camera_ = nullptr;
};

}  // namespace tools
