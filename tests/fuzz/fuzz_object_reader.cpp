// Fuzz target of the object reader behind every block and map-object template and every scene: any text is
// refused before parsing when nested too deep, read as a scene when it has "objects", else as a template; faults
// cost log lines, never a crash. A component with a field of every reflected kind stands in for the game's
// components, and "template" references resolve against the real resource folder.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/JsonInput.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/resources/ObjectReader.h"
#include "engine/resources/Resources.h"

using namespace engine;

namespace {
enum class Kind : int32_t { A = 0, B = 1, C = 2 };

struct Motor {
    float force = 0;
    bool freeSpin = false;
    void Reflect(Reflector& r) { r("force", force)("freeSpin", freeSpin); }
};

class Probe final : public Component {
    RIGSMITH_COMPONENT(Probe)
public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    Kind kind = Kind::A;
    Vec2 v2{0};
    Vec3 v3{0};
    Vec4 v4{0};
    Quat q{1, 0, 0, 0};
    Color tint;
    std::vector<int> ints;
    std::array<float, 3> arr{};
    std::vector<std::string> names;
    Motor motor;
    Ref<GameObject> target;
    Ref<Transform> point;
    Ref<Probe> other;
    std::vector<Ref<Transform>> points;
    void Reflect(Reflector& r) override {
        r("flag", flag)("count", count)("speed", speed)("label", label)("kind", kind)("v2", v2)("v3", v3)("v4", v4)(
            "q", q)("tint", tint)("ints", ints)("arr", arr)("names", names)("motor", motor)("target", target)(
            "point", point)("other", other)("points", points);
    }
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetQuiet(true);
    ComponentRegistry::Register<Probe>();
    Resources::SetRoot(RIGSMITH_RESOURCES);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (JsonNestingDepth(text) > kMaxJsonNesting) return 0;
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) return 0;
    {
        Runtime::ConstructionScope scope;
        ObjectReader reader("fuzz.json");
        if (j.is_object() && j.contains("objects")) reader.ReadScene(j);
        else reader.ReadTemplate(j, nullptr);
    }
    Runtime::Get().Shutdown();
    Resources::ClearCache();
    return 0;
}
