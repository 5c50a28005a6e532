// Frame overhead of the object runtime: many components updating, handles resolving.
#include <benchmark/benchmark.h>

#include "engine/core/Runtime.h"

namespace {
class Spinner final : public engine::Component {
    RIGSMITH_COMPONENT(Spinner)
public:
    void Update() override { transform()->Rotate({0, 1, 0}); }
};

void BM_FrameWithComponents(benchmark::State& state) {
    auto& rt = engine::Runtime::Get();
    // Objects are created before the timed loop, so only the frames are measured, not creation.
    for (int i = 0; i < state.range(0); ++i) engine::GameObject::Create("b")->AddComponent<Spinner>();
    for (auto _ : state) rt.Frame(1.0f / 60.0f);
    // The runtime is shared through Get(), so each run shuts it down before the next one adds its
    // own objects.
    rt.Shutdown();
}
BENCHMARK(BM_FrameWithComponents)->Arg(500)->Arg(5000);

void BM_RefLookup(benchmark::State& state) {
    engine::Ref<engine::GameObject> r = engine::GameObject::Create("x");
    // DoNotOptimize keeps the compiler from dropping a lookup whose result is otherwise unused.
    for (auto _ : state) benchmark::DoNotOptimize(r.Get());
    engine::Runtime::Get().Shutdown();
}
BENCHMARK(BM_RefLookup);
}  // namespace

BENCHMARK_MAIN();
