// rigsmith_shop_previews: renders every ready-made machine of the shop (ShopMechanism/saveJson/M_<n>) into an
// off-screen target with the game's renderer and writes ShopMechanism/saveIcon/M_<n>.png. The blocks are put
// where the file has them, so the picture shows exactly what the player gets; a file the loader would refuse
// stops the tool. Runs without a display (SDL's offscreen video driver).
//
//   rigsmith_shop_previews [--resources DIR] [--size N]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/persistence/MachineFile.h"
#include "game/persistence/SaveLoadData.h"
#include "tools/studio/Studio.h"

using namespace engine;

namespace {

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
                        "Renders the preview of every ready-made machine (N pixels square, 8 to 1024; default 256)\n"
                        "into ShopMechanism/saveIcon of the resource folder (default: the source tree's).\n";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a == "--resources" && i + 1 < argc) {
            resources = argv[++i];
        } else if (a == "--size" && i + 1 < argc) {
            if (!tools::ParseWhole("rigsmith_shop_previews", "--size", argv[++i], 8, 1024, size)) return 2;
        } else {
            std::fprintf(stderr, "rigsmith_shop_previews: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        }
    }
    AppOptions o;
    o.scene = "";  // an empty world: only the machine being photographed
    o.resourcesDir = resources;
    tools::Studio studio("rigsmith_shop_previews", o, size, size, Vec3(0.5f, -1.0f, -0.8f));
    if (!studio.Init()) return 1;
    const std::string out = Resources::Root() + "/" + game::SaveLoadData::kShopIcons;
    std::filesystem::create_directories(out);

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
        studio.app().Frame();  // woken, started, laid out
        tools::Bounds b;
        for (GameObject* go : blocks) b.Add(tools::DrawnBounds(go));
        if (b.empty()) {
            Log::Error("ShopPreviews", name + " draws nothing");
            return 1;
        }
        // Three-quarter view from the front left and above (the machines are built facing +z).
        studio.Frame(b, Vec3(-1.0f, 0.75f, 1.2f));
        const PixelImage img = studio.Shoot();
        for (GameObject* go : blocks) Destroy(go);
        studio.app().Frame();
        const std::string file = out + name + ".png";
        if (!studio.Write(img, file)) return 1;
        std::printf("%s\n", file.c_str());
        ++written;
    }
    std::printf("%d previews\n", written);
    return written > 0 ? 0 : 1;
}
