// Draw calls of a level's static props before and after combining them by material, and what the combining
// and a frame of the renderer's scene walk cost. Headless: the null renderer counts exactly what the GPU
// renderer draws.
#include <benchmark/benchmark.h>

#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

// BuildLevel picks the shape by i % 4 and the material by (i / 3) % 4, so the pairs repeat every
// 12 props and each material gets three of the four shapes: props 0 to 2 are a Grass box, cylinder
// and wedge, prop 3 a Rock sphere.
const char* kMaterials[] = {"Grass", "Rock", "Wood", "Dirt"};
const char* kShapes[] = {"box", "cylinder", "wedge", "sphere"};

// A field of `n` props in four materials and four shapes, seen whole by one camera.
void BuildLevel(int n) {
    // The benchmarks share one runtime in one process, so each level starts by shutting down what
    // ran before.
    Runtime::Get().Shutdown();
    Time::Reset();
    for (const char* m : kMaterials) Material::Register(std::make_shared<Material>(m, Color(0.5f, 0.5f, 0.5f, 1)));
    GameObject* cam = GameObject::Create("Camera");
    cam->transform()->SetPosition({0, 60, -60});
    cam->transform()->LookAt({0, 0, 0});
    cam->AddComponent<Camera>()->farClipPlane = 500;
    for (int i = 0; i < n; ++i) {
        GameObject* go = GameObject::Create("Prop");
        // Rows of 40 props, 2 units apart: prop 0 stands at x -40, z -20, and prop 41 at x -38, z
        // -18.
        go->transform()->SetPosition({static_cast<float>(i % 40) * 2 - 40, 0, static_cast<float>(i / 40) * 2 - 20});
        // 37 and 360 share no factor, so a yaw comes back only after 360 props; prop 10 gets 370 %
        // 360 = 10 degrees.
        go->transform()->SetRotation(Euler(0, static_cast<float>(i * 37 % 360), 0));
        auto* f = go->AddComponent<MeshFilter>();
        f->meshName = kShapes[i % 4];
        go->AddComponent<MeshRenderer>()->materialNames = {kMaterials[(i / 3) % 4]};
    }
}

// One combined object per material group: the members' meshes with their transforms, then switched off.
void CombineLevel() {
    std::map<std::string, std::vector<MeshRenderer*>> groups;
    // Grouping ends before the first combined object is made, so the renderer list is not walked
    // while new renderers may join it.
    for (MeshRenderer* r : Renderer::Get().meshRenderers())
        if (r->gameObject()->name == "Prop") groups[r->materialNames[0]].push_back(r);
    for (auto& [name, members] : groups) {
        std::vector<CombineInstance> ci;
        for (MeshRenderer* r : members)
            ci.push_back({r->meshFilter()->sharedMesh(), 0, r->transform()->localToWorldMatrix()});
        std::shared_ptr<const Mesh> merged = Mesh::Combine(ci);
        GameObject* go = GameObject::Create("Combined " + name);
        // The first combine has already applied each member's world transform, so the identity
        // matrix leaves the vertices in place.
        go->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::Combine({{merged, 0, Mat4(1)}}, false, false));
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(Material::Find(name));
        // Left on, the props would be drawn as well as the mesh that replaces them.
        for (MeshRenderer* r : members) r->SetEnabled(false);
    }
}

void BM_FrameBeforeCombining(benchmark::State& state) {
    BuildLevel(static_cast<int>(state.range(0)));
    // One untimed frame first keeps one-off work of the first frame out of the timing.
    Runtime::Get().Frame(1.0f / 60);
    for (auto _ : state) Runtime::Get().Frame(1.0f / 60);
    state.counters["drawCalls"] = Renderer::Get().drawCallsLastFrame;
    Runtime::Get().Shutdown();
}

void BM_FrameAfterCombining(benchmark::State& state) {
    BuildLevel(static_cast<int>(state.range(0)));
    Runtime::Get().Frame(1.0f / 60);
    // Read before combining, because the next frame replaces the count.
    const int before = Renderer::Get().drawCallsLastFrame;
    CombineLevel();
    Runtime::Get().Frame(1.0f / 60);
    for (auto _ : state) Runtime::Get().Frame(1.0f / 60);
    state.counters["drawCalls"] = Renderer::Get().drawCallsLastFrame;
    state.counters["drawCallRatio"] = static_cast<double>(before) / std::max(1, Renderer::Get().drawCallsLastFrame);
    Runtime::Get().Shutdown();
}

void BM_CombineMeshes(benchmark::State& state) {
    BuildLevel(static_cast<int>(state.range(0)));
    std::vector<CombineInstance> ci;
    // Gathered outside the timed loop, so only Mesh::Combine is measured. Unlike CombineLevel,
    // this puts the props of all four materials into one mesh.
    for (MeshRenderer* r : Renderer::Get().meshRenderers())
        ci.push_back({r->meshFilter()->sharedMesh(), 0, r->transform()->localToWorldMatrix()});
    size_t vertices = 0;
    for (auto _ : state) {
        auto m = Mesh::Combine(ci);
        vertices = m->vertices.size();
        benchmark::DoNotOptimize(m);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    Runtime::Get().Shutdown();
}

}  // namespace

BENCHMARK(BM_FrameBeforeCombining)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameAfterCombining)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CombineMeshes)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
