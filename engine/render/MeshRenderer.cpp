/*
 * Turns material names into materials and works out the world box of an object's mesh. Names are
 * resolved when first asked for and again when the list changes, while resolved_, own_ and
 * resolvedNames_ are kept in step. Enabling adds the component to the Renderer by raw pointer, and
 * disabling takes it out.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"

namespace engine {

void MeshRenderer::Reflect(Reflector& r) {
    if (r.IsLoading()) {
        std::string one;
        r("material", one);
        if (!one.empty()) materialNames = {one};
    }
    r("materials", materialNames)("castShadows", castShadows)("receiveShadows", receiveShadows);
}

void MeshRenderer::OnCopied(const Component& source) {
    auto& s = const_cast<MeshRenderer&>(static_cast<const MeshRenderer&>(source));
    if (s.resolvedOnce_ && s.resolvedNames_ == materialNames) {
        // Copies share the source's materials, its own colour changes included, until they make their own.
        resolved_ = s.resolved_;
        resolvedNames_ = s.resolvedNames_;
        // No entry counts as own here, so materialAt clones before this copy changes a colour and
        // the source keeps its look.
        own_.assign(resolved_.size(), false);
        resolvedOnce_ = true;
    }
}

void MeshRenderer::OnEnable() { Renderer::Get().Add(this); }
void MeshRenderer::OnDisable() { Renderer::Get().Remove(this); }

const std::vector<std::shared_ptr<Material>>& MeshRenderer::sharedMaterials() {
    // Changing materialNames resolves the whole list again, which also drops copies made by
    // materialAt.
    if (!resolvedOnce_ || resolvedNames_ != materialNames) {
        resolvedOnce_ = true;
        resolvedNames_ = materialNames;
        resolved_.clear();
        for (auto& n : materialNames) {
            std::shared_ptr<Material> m = n.empty() ? nullptr : Material::Find(n);
            // Default fills the gaps so that sub-mesh and material indices still line up.
            resolved_.push_back(m ? m : Material::Default());
        }
        own_.assign(resolved_.size(), false);
    }
    return resolved_;
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materialNames.clear();
    for (auto& m : materials) {
        if (!m) m = Material::Default();
        materialNames.push_back(m->name);
    }
    resolved_ = std::move(materials);
    // Matching names keep sharedMaterials from looking them up again, so materials that were never
    // registered stay in use.
    resolvedNames_ = materialNames;
    own_.assign(resolved_.size(), false);
    resolvedOnce_ = true;
}

Material* MeshRenderer::materialAt(int index) {
    sharedMaterials();
    if (index < 0 || index >= static_cast<int>(resolved_.size())) return nullptr;
    if (!own_[static_cast<size_t>(index)]) {
        auto copy = std::make_shared<Material>(*resolved_[static_cast<size_t>(index)]);
        // Only the copy is renamed; materialNames stays as it was, or the next sharedMaterials
        // call would search for the new name.
        copy->name = resolved_[static_cast<size_t>(index)]->name + " (Instance)";
        resolved_[static_cast<size_t>(index)] = std::move(copy);
        own_[static_cast<size_t>(index)] = true;
    }
    return resolved_[static_cast<size_t>(index)].get();
}

MeshFilter* MeshRenderer::meshFilter() const {
    const GameObject* go = gameObject();
    if (filterVersion_ != go->componentsVersion()) {
        filter_ = go->GetComponent<MeshFilter>();
        filterVersion_ = go->componentsVersion();
    }
    return filter_;
}

bool MeshRenderer::worldBounds(Vec3& mn, Vec3& mx) const {
    MeshFilter* f = meshFilter();
    std::shared_ptr<const Mesh> m = f ? f->sharedMesh() : nullptr;
    return worldBounds(m.get(), mn, mx);
}

bool MeshRenderer::worldBounds(const Mesh* m, Vec3& mn, Vec3& mx) const {
    if (!m || m->vertices.empty()) {
        mn = mx = transform()->position();
        return false;
    }
    const Mesh::Bounds& b = m->bounds();
    BoundsCache& k = bounds_;
    // The box is compared as well as the pointer, since a mesh edited in place keeps its address
    // while its bounds change.
    if (k.mesh == m && k.stamp == transform()->worldStamp() && k.center == b.center &&
        k.extents == b.extents) {
        mn = k.min;
        mx = k.max;
        return true;
    }
    const Mat4 M = transform()->localToWorldMatrix();
    Vec3 c = Vec3(M * Vec4(b.center, 1));
    glm::mat3 A = glm::mat3(M);
    Vec3 e(0);
    // Sums the absolute matrix columns, scaled by the extents, to enclose the turned box: extents
    // (1, 1, 1) turned 45 degrees about Y give about (1.41, 1, 1.41).
    for (int i = 0; i < 3; ++i) e += glm::abs(A[i]) * b.extents[i];
    mn = c - e;
    mx = c + e;
    k = {m, b.center, b.extents, transform()->worldStamp(), mn, mx};
    return true;
}

}  // namespace engine
