/*
 * Chooses the mesh an object shows: its own editable copy first, then one set in code, then the
 * shared primitive for its name, size and centre. Both getters follow this order and must stay
 * alike.
 */
#include "engine/render/MeshFilter.h"

#include "engine/core/Reflection.h"

namespace engine {

void MeshFilter::Reflect(Reflector& r) { r("mesh", meshName)("size", size)("center", center); }

void MeshFilter::OnCopied(const Component& source) {
    auto& s = static_cast<const MeshFilter&>(source);
    // An own mesh is cloned, so later edits to the source don't reach this copy; it lands in
    // explicit_, and mesh() clones again before editing.
    explicit_ = s.own_ ? std::shared_ptr<const Mesh>(std::make_shared<Mesh>(*s.own_)) : s.explicit_;
}

void MeshFilter::RefreshPrimitive() const {
    if (!primitive_ || builtName_ != meshName || builtSize_ != size || builtCenter_ != center) {
        builtName_ = meshName;
        builtSize_ = size;
        builtCenter_ = center;
        primitive_ = Mesh::SharedPrimitive(meshName, size, center);
    }
}

std::shared_ptr<const Mesh> MeshFilter::sharedMesh() const {
    if (own_) return own_;
    if (explicit_) return explicit_;
    if (meshName.empty()) return nullptr;
    RefreshPrimitive();
    return primitive_;
}

const Mesh* MeshFilter::sharedMeshPointer() const {
    if (own_) return own_.get();
    if (explicit_) return explicit_.get();
    if (meshName.empty()) return nullptr;
    RefreshPrimitive();
    return primitive_.get();
}

void MeshFilter::SetSharedMesh(std::shared_ptr<const Mesh> mesh) {
    // Without this the old own copy would still win over the new mesh.
    own_.reset();
    explicit_ = std::move(mesh);
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
    if (!own_) {
        std::shared_ptr<const Mesh> shared = sharedMesh();
        own_ = shared ? std::make_shared<Mesh>(*shared) : std::make_shared<Mesh>();
    }
    return own_;
}

}  // namespace engine
