#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter;

// Draws the MeshFilter's mesh of its object: sub-mesh i with material i. Sub-meshes beyond the material list
// are not drawn; a renderer without materials, or naming a missing one, draws in the default grey.
// Files: "material": "Wood" or "materials": ["Wood", "Steel"].
class MeshRenderer final : public Component {
    RIGSMITH_COMPONENT(MeshRenderer)
public:
    std::vector<std::string> materialNames;
    bool castShadows = true;
    bool receiveShadows = true;

    void Reflect(Reflector& r) override;
    void OnCopied(const Component& source) override;
    void OnEnable() override;
    void OnDisable() override;

    // The materials drawn, resolved by name (entries may be Material::Default()).
    const std::vector<std::shared_ptr<Material>>& sharedMaterials();
    std::shared_ptr<Material> sharedMaterial() { return sharedMaterials().empty() ? nullptr : sharedMaterials()[0]; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    void SetSharedMaterial(std::shared_ptr<Material> m) { SetSharedMaterials({std::move(m)}); }
    // Materials of this renderer alone (copied from the shared ones on first use), for colour changes that
    // must not touch other objects.
    Material* material() { return materialAt(0); }
    Material* materialAt(int index);
    int materialCount() { return static_cast<int>(sharedMaterials().size()); }

    MeshFilter* meshFilter() const;
    // World-space box around the drawn mesh (zero size when there is none).
    bool worldBounds(Vec3& min, Vec3& max) const;
    // The same for `mesh`, the filter's mesh the caller already holds (the renderer walks every object each frame).
    bool worldBounds(const Mesh* mesh, Vec3& min, Vec3& max) const;

private:
    std::vector<std::shared_ptr<Material>> resolved_;
    std::vector<bool> own_;
    std::vector<std::string> resolvedNames_;
    bool resolvedOnce_ = false;
    // The last world box, kept while the mesh, its box and the transform's world pose stay as they were.
    struct BoundsCache {
        const Mesh* mesh = nullptr;
        Vec3 center{0}, extents{0};
        uint64_t stamp = 0;
        Vec3 min{0}, max{0};
    };
    mutable BoundsCache bounds_;
    // The object's filter as last looked up, while its components stay the same (the renderer asks every frame).
    mutable MeshFilter* filter_ = nullptr;
    mutable uint64_t filterVersion_ = ~uint64_t(0);
};

}  // namespace engine
