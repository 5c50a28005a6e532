/*
 * Runs the engine without a display, poses a camera, and turns the rendered frame into a PNG file.
 * Init must succeed before anything else, since it creates the app and, when asked, the sun and
 * camera that Frame and Shoot rely on. Pictures are rendered at twice the requested size and stay
 * so until Write, which checks them, averages them down through Shrink and encodes the result.
 * ShootWith takes the same path with a camera from the loaded scene.
 */
#include "tools/studio/Studio.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/Setup.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/resources/Resources.h"

using namespace engine;

namespace tools {

// Transforms each vertex rather than the corners of a local box, which keeps the bounds tight on
// rotated parts. With nothing drawn the result stays empty, and callers should test that before
// framing.
Bounds DrawnBounds(GameObject* go) {
    Bounds b;
    for (MeshFilter* f : go->GetComponentsInChildren<MeshFilter>()) {
        auto* r = f->gameObject()->GetComponent<MeshRenderer>();
        if (!r || !r->enabled()) continue;
        auto mesh = f->sharedMesh();
        if (!mesh) continue;
        const Transform* t = f->transform();
        for (const Vec3& v : mesh->vertices) b.Add(t->TransformPoint(v));
    }
    return b;
}

// The image must be at least width x height, or the factors become zero; pixels beyond a whole
// multiple are ignored. Example at factor 2: one opaque pixel of red 200 and three clear ones give
// red 200 / 1 = 200 and alpha 1 / 4 * 255 + 0.5, stored as 64.
std::vector<uint8_t> Shrink(const PixelImage& img, int width, int height) {
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    const int fx = img.width / width, fy = img.height / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < fy; ++dy)
                for (int dx = 0; dx < fx; ++dx) {
                    const uint8_t* p =
                        &img.rgba[(static_cast<size_t>(y * fy + dy) * img.width + (x * fx + dx)) * 4];
                    const float a = p[3] / 255.0f;
                    for (int c = 0; c < 3; ++c) acc[c] += p[c] * a;
                    acc[3] += a;
                }
            uint8_t* o = &out[(static_cast<size_t>(y) * width + x) * 4];
            // A block with no alpha at all has no colour to average, so it becomes black instead
            // of dividing by zero.
            for (int c = 0; c < 3; ++c) o[c] = acc[3] > 0 ? static_cast<uint8_t>(acc[c] / acc[3] + 0.5f) : 0;
            o[3] = static_cast<uint8_t>(acc[3] / (fx * fy) * 255.0f + 0.5f);
        }
    return out;
}

std::string DefaultResources() {
    std::error_code ec;
    if (std::filesystem::is_directory(RIGSMITH_SOURCE_RESOURCES_DIR, ec)) return RIGSMITH_SOURCE_RESOURCES_DIR;
    return Resources::DefaultRoot();
}

// The parse must end exactly at the end of the text, so "12px" is refused, as are an empty text
// and a number too large for int. On failure out keeps its earlier value, the caller's default.
bool ParseWhole(const char* tool, const char* option, const std::string& text, int lo, int hi, int& out) {
    int v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < lo || v > hi) {
        std::fprintf(stderr, "%s: %s takes a whole number from %d to %d\n", tool, option, lo, hi);
        return false;
    }
    out = v;
    return true;
}

Studio::Studio(const std::string& tool, AppOptions options, int width, int height, const Vec3& sunDirection,
               bool ownRig)
    : tool_(tool), options_(std::move(options)), width_(width), height_(height), sun_(sunDirection), ownRig_(ownRig) {}

// The app is shut down before its data folder is deleted. Without an app, as after a failed Init,
// there is nothing to shut down.
Studio::~Studio() {
    if (!app_) return;
    app_->Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(options_.dataDir, ec);
}

bool Studio::Init() {
    // No display needed, no sound device wanted; a caller's own choice of drivers stands.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Static, so the component types are registered once per process even if several studios are
    // made.
    static bool registered = false;
    if (!registered) {
        rigsmith::RegisterEverything();
        registered = true;
    }
    if (options_.resourcesDir.empty()) options_.resourcesDir = DefaultResources();
    // A fresh data folder of the tool's own, so a run never reads or changes the player's and never depends on
    // what an earlier run left behind.
    options_.dataDir = (std::filesystem::temp_directory_path() / tool_).string();
    std::error_code ec;
    std::filesystem::remove_all(options_.dataDir, ec);
    // A fixed frame step: what the scene does before the picture is the same on every run, so is the picture.
    options_.frameDtGiven = true;
    options_.windowWidth = 2 * width_;
    options_.windowHeight = 2 * height_;
    app_ = std::make_unique<App>(options_);
    if (!app_->Init()) {
        // Dropping the app tells the destructor that no shutdown is due.
        app_.reset();
        return false;
    }
    // Without its own rig camera_ stays null: Frame then does nothing, Shoot returns an empty
    // image, and pictures come from ShootWith.
    if (!ownRig_) return true;
    GameObject* sun = GameObject::Create("StudioSun");
    sun->transform()->SetRotation(LookRotation(Normalized(sun_)));
    sun->AddComponent<Light>()->intensity = 1.1f;
    GameObject* camGo = GameObject::Create("StudioCamera");
    camera_ = camGo->AddComponent<Camera>();
    camera_->fieldOfView = 30;
    // Zero alpha leaves the background transparent in the PNG, and Shrink gives it no weight in
    // the edge colours.
    camera_->clearColor = Color(0, 0, 0, 0);
    camera_->targetTexture = std::make_shared<RenderTexture>(2 * width_, 2 * height_, 16);
    return true;
}

void Studio::Frame(const Bounds& b, const Vec3& view) {
    if (!camera_) return;
    const Vec3 centre = (b.min + b.max) * 0.5f;
    const float radius = Magnitude(b.max - b.min) * 0.5f;
    // Far enough that the bounding sphere fits the narrower of the two view angles.
    const float aspect = static_cast<float>(width_) / static_cast<float>(height_);
    float half = camera_->fieldOfView * 0.5f * Mathf::Deg2Rad;
    // The field of view is vertical, so a portrait picture is narrower across. At 100 x 200 the
    // half angle of 15 degrees shrinks to about 7.6.
    if (aspect < 1) half = std::atan(std::tan(half) * aspect);
    // Sine, not tangent, because the outermost view rays touch the sphere at its side. Radius 1 at
    // 15 degrees gives 1 / 0.2588 * 1.02, about 3.94, the 1.02 being a small margin.
    const float distance = radius / std::sin(half) * 1.02f;
    Transform* t = camera_->transform();
    t->SetPosition(centre + Normalized(view) * distance);
    t->LookAt(centre);
    // The clip planes hug the object to spend the depth precision on it: at radius 1 and distance
    // 3.94 they lie at 1.94 and 5.94.
    camera_->nearClipPlane = std::max(0.01f, distance - radius * 2);
    camera_->farClipPlane = distance + radius * 2;
}

PixelImage Studio::Shoot() {
    if (!camera_) return {};
    // The frame has to run first; it is what draws the current pose into the target that is read
    // next.
    app_->Frame();
    return camera_->targetTexture->ReadPixels();
}

PixelImage Studio::ShootWith(Camera& camera) {
    // Target and enabled state are saved here and put back after the read, so there must be no
    // early return in between.
    const std::shared_ptr<RenderTexture> kept = camera.targetTexture;
    const bool wasEnabled = camera.enabled();
    // A whole level spans hundreds of metres: 16 bits of depth cannot tell a ground tile from the slab a
    // centimetre above it, and the two would flicker through each other.
    auto target = std::make_shared<RenderTexture>(2 * width_, 2 * height_, 24);
    camera.targetTexture = target;
    camera.SetEnabled(true);
    app_->Frame();
    PixelImage img = target->ReadPixels();
    camera.targetTexture = kept;
    camera.SetEnabled(wasEnabled);
    return img;
}

bool Studio::Write(const PixelImage& img, const std::string& file) const {
    // Guards Shrink, which indexes the pixels without checks and needs the doubled size.
    if (img.empty() || img.width < 2 * width_ || img.height < 2 * height_) {
        Log::Error(tool_, "nothing read back for " + file + "; is the offscreen video driver there?");
        return false;
    }
    const std::vector<uint8_t> png = Png::Encode(Shrink(img, width_, height_), width_, height_);
    std::error_code ec;
    // A failure here is not reported on its own; the file then does not open, and the stream test
    // below catches it.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
        Log::Error(tool_, "could not write " + file + "; check that its folder is writable");
        return false;
    }
    return true;
}

}  // namespace tools
