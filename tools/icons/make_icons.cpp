// rigsmith_icons: renders every block template of the resource folder into an off-screen target with the game's
// renderer and writes Sprites/Icons/<name>.png for the palette. Runs without a display (SDL's offscreen video
// driver); the picture is drawn at twice its size and shrunk, for smooth edges on a transparent ground.
//
//   rigsmith_icons [--resources DIR] [--out DIR] [--size N]
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Setup.h"
#include "engine/app/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/resources/Resources.h"
#include "game/construction/ConnectionPoints.h"

using namespace engine;

namespace {

struct Bounds {
    Vec3 min{1e9f}, max{-1e9f};
    bool empty() const { return min.x > max.x; }
    void Add(const Vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
};

// The drawn part of a block: every vertex of its visible meshes in world space.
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

// 2 x 2 box filter with alpha-weighted colour, so edges against the clear ground do not darken.
std::vector<uint8_t> Shrink(const PixelImage& img, int size) {
    std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4);
    const int f = img.width / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < f; ++dy)
                for (int dx = 0; dx < f; ++dx) {
                    const uint8_t* p = &img.rgba[(static_cast<size_t>(y * f + dy) * img.width + (x * f + dx)) * 4];
                    const float a = p[3] / 255.0f;
                    for (int c = 0; c < 3; ++c) acc[c] += p[c] * a;
                    acc[3] += a;
                }
            uint8_t* o = &out[(static_cast<size_t>(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c) o[c] = acc[3] > 0 ? static_cast<uint8_t>(acc[c] / acc[3] + 0.5f) : 0;
            o[3] = static_cast<uint8_t>(acc[3] / (f * f) * 255.0f + 0.5f);
        }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string resources, out;
    int size = 100;
    const char* usage = "usage: rigsmith_icons [--resources DIR] [--out DIR] [--size N]\n"
                        "Renders the palette icon of every block template (N pixels square, 8 to 1024; default 100).\n";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a == "--resources" && i + 1 < argc) {
            resources = argv[++i];
        } else if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--size" && i + 1 < argc) {
            const std::string v = argv[++i];
            const auto r = std::from_chars(v.data(), v.data() + v.size(), size);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || size < 8 || size > 1024) {
                std::fprintf(stderr, "rigsmith_icons: --size takes a whole number from 8 to 1024\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "rigsmith_icons: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        }
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    rigsmith::RegisterEverything();
    AppOptions o;
    o.scene = "";  // an empty world: only the block being photographed
    o.resourcesDir = resources;
    o.dataDir = (std::filesystem::temp_directory_path() / "rigsmith_icons").string();
    o.windowWidth = o.windowHeight = 2 * size;
    App app(o);
    if (!app.Init()) return 1;
    if (out.empty()) out = Resources::Root() + "/Sprites/Icons";
    std::filesystem::create_directories(out);

    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetRotation(LookRotation(Normalized(Vec3(0.5f, -1.0f, 0.8f))));
    sun->AddComponent<Light>()->intensity = 1.1f;
    GameObject* camGo = GameObject::Create("IconCamera");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->fieldOfView = 30;
    cam->clearColor = Color(0, 0, 0, 0);
    cam->targetTexture = std::make_shared<RenderTexture>(2 * size, 2 * size, 16);

    int written = 0;
    for (const std::string& name : Resources::List("Blocks")) {
        GameObject* templ = Resources::Load("Blocks/" + name);
        if (!templ || !templ->GetComponent<game::ConnectionPoints>()) continue;
        GameObject* block = Instantiate(templ, Vec3(0), QuatIdentity());
        app.Frame();  // woken, started, laid out
        const Bounds b = DrawnBounds(block);
        if (b.empty()) {
            Log::Warning("Icons", name + " draws nothing; no icon written");
            Destroy(block);
            app.Frame();
            continue;
        }
        const Vec3 centre = (b.min + b.max) * 0.5f;
        const float radius = Magnitude(b.max - b.min) * 0.5f;
        // Three-quarter view from the front left and above; far enough that the whole block fits the view.
        const Vec3 view = Normalized(Vec3(-1.0f, 0.85f, -1.3f));
        const float distance = radius / std::sin(cam->fieldOfView * 0.5f * Mathf::Deg2Rad) * 1.02f;
        camGo->transform()->SetPosition(centre + view * distance);
        camGo->transform()->LookAt(centre);
        cam->nearClipPlane = std::max(0.01f, distance - radius * 2);
        cam->farClipPlane = distance + radius * 2;
        app.Frame();
        const PixelImage img = cam->targetTexture->ReadPixels();
        Destroy(block);
        app.Frame();
        if (img.empty()) {
            Log::Error("Icons", "nothing read back for " + name);
            return 1;
        }
        const std::vector<uint8_t> png = Png::Encode(Shrink(img, size), size, size);
        const std::string file = out + "/" + name + ".png";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        std::printf("%s\n", file.c_str());
        ++written;
    }
    std::printf("%d icons\n", written);
    app.Shutdown();
    return written > 0 ? 0 : 1;
}
