#pragma once
// Builds objects from the JSON of templates and scenes:
//   { "name", "layer", "active", "transform": {"position", "euler" | "rotation", "scale"},
//     "components": [ {"type": "BoxCollider", "enabled": true, ...reflected fields} ], "children": [ ... ] }
// or, to place a template copy, { "template": "Blocks/Cabin", ...the same keys as overrides }. A fault (unknown
// component type, unknown field, wrong value, dangling reference) costs one log line naming the file, the object
// and the field, and the rest still loads. Call inside a Runtime::ConstructionScope so the objects wake only
// after all their fields are set.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

class ObjectReader {
public:
    // Levels of objects below a root; deeper ones are skipped with one log line per file.
    static constexpr int kMaxDepth = 64;

    explicit ObjectReader(std::string fileLabel) : file_(std::move(fileLabel)) {}

    // One object tree under `parent` (null: the active scene's root); references "@a/b" from its root.
    GameObject* ReadTemplate(const Json& j, Transform* parent);
    // {"name": ..., "objects": [ ... ]} into the active scene; references "@Root/a/b".
    bool ReadScene(const Json& j);

    // Told the share of the scene's objects built so far (0..1) while ReadScene builds them.
    std::function<void(float)> onProgress;

    int faults() const { return faults_; }
    const std::string& file() const { return file_; }
    // One line for one fault: `object` is the path of names from the root, `field` the key at fault.
    void Fault(const std::string& object, const std::string& field, const std::string& problem);

private:
    struct PendingFields {
        Ref<Component> component;
        std::string type;
        std::string object;
        Json fields;
    };
    GameObject* Build(const Json& j, Transform* parent, const std::string& parentPath, int depth);
    void ReadTransform(const Json& j, Transform* t, const std::string& object);
    void ReadComponents(const Json& list, GameObject* go, const std::string& object, bool placed);
    void LoadPending(RefCodec& codec);

    std::string file_;
    int faults_ = 0;
    bool depthReported_ = false;
    size_t objectsTotal_ = 0, objectsBuilt_ = 0;
    std::vector<PendingFields> pending_;
};

}  // namespace engine
