// rigsmith_shop_previews: renders every ready-made machine of the shop (ShopMechanism/saveJson/M_<n>) into an
// off-screen target with the game's renderer and writes ShopMechanism/saveIcon/M_<n>.png. The blocks are put
// where the file has them, so the picture shows exactly what the player gets; a file the loader would refuse
// stops the tool. Runs without a display (SDL's offscreen video driver).
//
//   rigsmith_shop_previews [--resources DIR] [--size N]
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
#include "game/persistence/MachineFile.h"
#include "game/persistence/SaveLoadData.h"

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

// The wheels' and hinges' direction arrows are the editor's, not part of the machine's look.
void HideEditorMarks(Transform* t) {
    for (int i = 0; i < t->childCount(); ++i) {
        Transform* c = t->GetChild(i);
        if (c->gameObject()->name == "Arrow") c->gameObject()->SetActive(false);
        else HideEditorMarks(c);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string resources;
    int size = 256;
    const char* usage = "usage: rigsmith_shop_previews [--resources DIR] [--size N]\n"
                        "Renders the preview of every ready-made machine (N pixels square, 8 to 1024; default 256).\n";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a == "--resources" && i + 1 < argc) {
            resources = argv[++i];
        } else if (a == "--size" && i + 1 < argc) {
            const std::string v = argv[++i];
            const auto r = std::from_chars(v.data(), v.data() + v.size(), size);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || size < 8 || size > 1024) {
                std::fprintf(stderr, "rigsmith_shop_previews: --size takes a whole number from 8 to 1024\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "rigsmith_shop_previews: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        }
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    rigsmith::RegisterEverything();
    AppOptions o;
    o.scene = "";  // an empty world: only the machine being photographed
    o.resourcesDir = resources;
    o.dataDir = (std::filesystem::temp_directory_path() / "rigsmith_shop_previews").string();
    o.windowWidth = o.windowHeight = 2 * size;
    App app(o);
    if (!app.Init()) return 1;
    const std::string out = Resources::Root() + "/" + game::SaveLoadData::kShopIcons;
    std::filesystem::create_directories(out);

    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetRotation(LookRotation(Normalized(Vec3(0.5f, -1.0f, -0.8f))));
    sun->AddComponent<Light>()->intensity = 1.1f;
    GameObject* camGo = GameObject::Create("PreviewCamera");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->fieldOfView = 30;
    cam->clearColor = Color(0, 0, 0, 0);
    cam->targetTexture = std::make_shared<RenderTexture>(2 * size, 2 * size, 16);

    int written = 0;
    for (const std::string& name : Resources::List(game::SaveLoadData::kShopMachines)) {
        if (game::MachineNames::ReadyMadeNumber(name) < 1) {
            Log::Warning("ShopPreviews", name + " is not named as a shop machine (M_1, M_2 ...); skipped");
            continue;
        }
        const auto text = Resources::LoadText(std::string(game::SaveLoadData::kShopMachines) + "/" + name);
        if (!text) {
            Log::Error("ShopPreviews", std::string("cannot read ") + game::SaveLoadData::kShopMachines + "/" + name);
            return 1;
        }
        std::string error;
        const auto m = game::SaveArrVehicle::FromJson(*text, &error);
        if (!m) {
            Log::Error("ShopPreviews", name + " is no machine file: " + error);
            return 1;
        }
        if (const auto fault = game::CheckMachine(*m, &game::SaveLoadData::TemplateInfo)) {
            Log::Error("ShopPreviews", name + " would be refused by the loader: " + fault->detail);
            return 1;
        }
        std::vector<GameObject*> blocks;
        for (size_t k = 0; k < static_cast<size_t>(m->totalBlock); ++k) {
            // Entry 0 names the core as the scene has it; the cabin is what it looks like.
            GameObject* templ = Resources::Load("Blocks/" + m->nameBlock[k]);
            if (!templ && k == 0) templ = Resources::Load("Blocks/Cabin");
            if (!templ) continue;
            const Quat q = glm::normalize(Quat(m->rotW[k], m->rotX[k], m->rotY[k], m->rotZ[k]));
            GameObject* block = Instantiate(templ, m->pos[k], q);
            HideEditorMarks(block->transform());
            blocks.push_back(block);
        }
        app.Frame();  // woken, started, laid out
        Bounds b;
        for (GameObject* go : blocks) {
            const Bounds part = DrawnBounds(go);
            if (!part.empty()) b.Add(part.min), b.Add(part.max);
        }
        if (b.empty()) {
            Log::Error("ShopPreviews", name + " draws nothing");
            return 1;
        }
        const Vec3 centre = (b.min + b.max) * 0.5f;
        const float radius = Magnitude(b.max - b.min) * 0.5f;
        // Three-quarter view from the front left and above (the machines are built facing +z).
        const Vec3 view = Normalized(Vec3(-1.0f, 0.75f, 1.2f));
        const float distance = radius / std::sin(cam->fieldOfView * 0.5f * Mathf::Deg2Rad) * 1.02f;
        camGo->transform()->SetPosition(centre + view * distance);
        camGo->transform()->LookAt(centre);
        cam->nearClipPlane = std::max(0.01f, distance - radius * 2);
        cam->farClipPlane = distance + radius * 2;
        app.Frame();
        const PixelImage img = cam->targetTexture->ReadPixels();
        for (GameObject* go : blocks) Destroy(go);
        app.Frame();
        if (img.empty()) {
            Log::Error("ShopPreviews", "nothing read back for " + name);
            return 1;
        }
        const std::vector<uint8_t> png = Png::Encode(Shrink(img, size), size, size);
        const std::string file = out + name + ".png";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        std::printf("%s\n", file.c_str());
        ++written;
    }
    std::printf("%d previews\n", written);
    app.Shutdown();
    return written > 0 ? 0 : 1;
}
