// Play start of a 500-block machine: joining every block to its neighbours with the plain loop over every
// pair of points, and with the point index. Both must make the same joints in the same order.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Setup.h"
#include "engine/app/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/DataFolder.h"
#include "engine/resources/Resources.h"
#include "game/construction/Building.h"
#include "game/construction/ConnectionPoints.h"

using namespace engine;

namespace {
std::unique_ptr<App> gApp;

// A 10 x 10 x 5 slab of unit blocks, each attached by its face to the one before it along x and touching its
// neighbours along y and z through coinciding points.
game::Building* BuildMachine() {
    GameObject* root = GameObject::Create("GameRoot");
    auto* building = root->AddComponent<game::Building>();
    GameObject* templ = Resources::Load("Blocks/Small_wooden_block");
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i) {
                GameObject* b = Instantiate(templ);
                b->name = "B" + std::to_string(i) + "_" + std::to_string(j) + "_" + std::to_string(k);
                b->transform()->SetPosition({-static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)});
                building->listBlocks.push_back(b->GetComponent<game::ConnectionPoints>());
            }
    gApp->Frame();  // the blocks start: layer, rigid body
    return building;
}

using JointList = std::vector<std::vector<std::pair<std::string, uint32_t>>>;
JointList Joints(game::Building* building) {
    JointList out;
    for (auto& r : building->listBlocks) {
        out.emplace_back();
        for (auto& c : r->gameObject()->components())
            if (auto* j = dynamic_cast<Joint*>(c.get()); j && !j->IsMarkedForDestroy())
                out.back().emplace_back(j->TypeName(), j->connectedBody ? j->connectedBody->GetId().index : 0);
    }
    return out;
}

// One play start's joining pass; returns seconds.
double Assemble(game::Building* building, bool index) {
    building->neighbourIndex = index;
    building->checkBlocksConnect = false;
    auto t0 = std::chrono::steady_clock::now();
    building->CheckBlockConnectWithCabina();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

void Reset(game::Building* building) {
    for (auto& r : building->listBlocks) r->DefaultParameters();
    gApp->Frame();
}

void BM_CheckConnect(benchmark::State& state) {
    game::Building* building = game::Building::scr.Get();
    const bool index = state.range(0) != 0;
    for (auto _ : state) {
        state.SetIterationTime(Assemble(building, index));
        state.PauseTiming();
        Reset(building);
        state.ResumeTiming();
    }
    state.SetLabel(index ? "point index" : "plain triple loop");
}
BENCHMARK(BM_CheckConnect)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

int main(int argc, char** argv) {
    // The benchmark's own options first: --help and a bad option end the program here, before a scene exists
    // whose teardown at exit would race the static destructors.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    rigsmith::RegisterEverything();
    AppOptions o;
    o.headless = true;
    o.scene = "";
    const std::string data = DataFolder::UseTemporary();
    o.dataDir = data;
    o.resourcesDir = RIGSMITH_RESOURCES_DIR;
    gApp = std::make_unique<App>(o);
    if (!gApp->Init()) {
        gApp.reset();
        return 1;
    }
    game::Building* building = BuildMachine();

    double plain = Assemble(building, false);
    JointList plainJoints = Joints(building);
    Reset(building);
    double fast = Assemble(building, true);
    JointList fastJoints = Joints(building);
    Reset(building);
    size_t count = 0;
    for (auto& v : plainJoints) count += v.size();
    std::printf("play start, %zu blocks, %zu joints\n", building->listBlocks.size(), count);
    std::printf("  plain triple loop: %.2f ms\n  point index:       %.2f ms\n  ratio:             %.1fx\n",
                plain * 1e3, fast * 1e3, plain / fast);
    std::printf("  joints identical, same order: %s\n", plainJoints == fastJoints ? "yes" : "NO");
    int rc = plainJoints == fastJoints ? 0 : 1;
    if (rc == 0) benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gApp.reset();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return rc;
}
