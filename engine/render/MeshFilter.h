#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

// Holds the mesh of its object: a primitive by name ("mesh": "box", "size", "center") shared between all
// objects with the same shape, or a mesh given in code (combined meshes).
class MeshFilter final : public Component {
    RIGSMITH_COMPONENT(MeshFilter)
public:
    std::string meshName;        // "mesh" in files
    Vec3 size{1, 1, 1};
    Vec3 center{0, 0, 0};

    void Reflect(Reflector& r) override;
    void OnCopied(const Component& source) override;

    // The mesh drawn: the one set in code, else the primitive of meshName/size/center (null when none).
    std::shared_ptr<const Mesh> sharedMesh() const;
    // The same without taking a share of it, for the renderer's walk over every object each frame; good while
    // the filter and its fields stay as they are.
    const Mesh* sharedMeshPointer() const;
    void SetSharedMesh(std::shared_ptr<const Mesh> mesh);
    // A mesh of this object alone, copied from the shared one on first use, for editing in place.
    std::shared_ptr<Mesh> mesh();

private:
    void RefreshPrimitive() const;
    std::shared_ptr<const Mesh> explicit_;
    std::shared_ptr<Mesh> own_;
    mutable std::shared_ptr<const Mesh> primitive_;
    mutable std::string builtName_;
    mutable Vec3 builtSize_{0}, builtCenter_{0};
};

}  // namespace engine
