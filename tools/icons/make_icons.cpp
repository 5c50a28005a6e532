// rigsmith_icons: renders every block template of the resource folder into an off-screen target with the game's
// renderer and writes Sprites/Icons/<name>.png for the palette. Runs without a display (SDL's offscreen video
// driver); the picture is drawn at twice its size and shrunk, for smooth edges on a transparent ground.
//
//   rigsmith_icons [--resources DIR] [--out DIR] [--size N]
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/construction/ConnectionPoints.h"
#include "tools/studio/Studio.h"

using namespace engine;

int main(int argc, char** argv) {
    std::string resources, out;
    int size = 100;
    const char* usage = "usage: rigsmith_icons [--resources DIR] [--out DIR] [--size N]\n"
                        "Renders the palette icon of every block template (N pixels square, 8 to 1024; default 100)\n"
                        "into Sprites/Icons of the resource folder (default: the source tree's) or DIR.\n";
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
            if (!tools::ParseWhole("rigsmith_icons", "--size", argv[++i], 8, 1024, size)) return 2;
        } else {
            std::fprintf(stderr, "rigsmith_icons: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        }
    }
    AppOptions o;
    o.scene = "";  // an empty world: only the block being photographed
    o.resourcesDir = resources;
    tools::Studio studio("rigsmith_icons", o, size, size, Vec3(0.5f, -1.0f, 0.8f));
    if (!studio.Init()) return 1;
    if (out.empty()) out = Resources::Root() + "/Sprites/Icons";
    std::filesystem::create_directories(out);

    int written = 0;
    for (const std::string& name : Resources::List("Blocks")) {
        GameObject* templ = Resources::Load("Blocks/" + name);
        if (!templ || !templ->GetComponent<game::ConnectionPoints>()) continue;
        GameObject* block = Instantiate(templ, Vec3(0), QuatIdentity());
        studio.app().Frame();  // woken, started, laid out
        const tools::Bounds b = tools::DrawnBounds(block);
        if (b.empty()) {
            Log::Warning("Icons", name + " draws nothing; no icon written");
            Destroy(block);
            studio.app().Frame();
            continue;
        }
        // Three-quarter view from the front left and above; far enough that the whole block fits the view.
        studio.Frame(b, Vec3(-1.0f, 0.85f, -1.3f));
        const PixelImage img = studio.Shoot();
        Destroy(block);
        studio.app().Frame();
        const std::string file = out + "/" + name + ".png";
        if (!studio.Write(img, file)) return 1;
        std::printf("%s\n", file.c_str());
        ++written;
    }
    std::printf("%d icons\n", written);
    return written > 0 ? 0 : 1;
}
