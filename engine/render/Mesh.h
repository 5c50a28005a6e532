#pragma once
// CPU meshes: vertex arrays with triangle lists per sub-mesh (one material each), the primitive shapes the
// content is built from, and combining many meshes into one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

struct CombineInstance;

class Mesh {
public:
    struct Bounds {
        Vec3 center{0, 0, 0};
        Vec3 extents{0, 0, 0};  // half sizes
        Vec3 min() const { return center - extents; }
        Vec3 max() const { return center + extents; }
        Vec3 size() const { return extents * 2.0f; }
    };

    Mesh();
    ~Mesh();
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    std::string name;
    // Parallel arrays; normals, uv and colors are either empty or as long as vertices.
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Vec2> uv;
    std::vector<Color> colors;

    // Triangle lists; front faces wind clockwise seen from outside (the left-handed convention), which makes
    // cross(b - a, c - a) point out of the surface.
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    void SetSubMeshCount(int n);
    const std::vector<uint32_t>& GetTriangles(int subMesh) const;  // empty when out of range
    void SetTriangles(std::vector<uint32_t> indices, int subMesh);  // grows the sub-mesh count as needed
    size_t TriangleIndexCount() const;                            // over all sub-meshes

    const Bounds& bounds() const { return bounds_; }
    void RecalculateBounds();
    void RecalculateNormals();  // area-weighted, from the triangles
    void Clear();               // vertices and sub-meshes

    // Call after editing the arrays in place so the renderer uploads them again (the setters do it).
    void MarkChanged();
    uint64_t version() const { return version_; }

    // A shape by name: "box", "cylinder", "sphere", "capsule", "cone", "plane", "wedge"; size is the extent of
    // its bounding box, centred on `center`. Null and one log line for an unknown name. Round shapes stand
    // along +Y. The plane lies in XZ facing +Y. The wedge is a ramp rising towards +Z: full bottom face, a
    // vertical back face at +Z, the slope facing up and towards -Z, triangular sides at -X and +X.
    static std::shared_ptr<Mesh> CreatePrimitive(const std::string& shape, const Vec3& size = Vec3(1),
                                                 const Vec3& center = Vec3(0));
    // The same, shared between callers with equal arguments (meshes of templates and their copies).
    static std::shared_ptr<const Mesh> SharedPrimitive(const std::string& shape, const Vec3& size = Vec3(1),
                                                       const Vec3& center = Vec3(0));
    static bool IsPrimitiveName(const std::string& shape);

    // Combines instances into a new mesh. Each instance contributes the vertices its sub-mesh uses, moved by
    // its transform when useMatrices (normals by the inverse transpose; mirroring transforms keep their front
    // faces). mergeSubMeshes: one sub-mesh of all triangles; otherwise one sub-mesh per instance, in order.
    // Instances without a mesh or with a sub-mesh index out of range are skipped with one log line.
    static std::shared_ptr<Mesh> Combine(const std::vector<CombineInstance>& instances, bool mergeSubMeshes = true,
                                         bool useMatrices = true);

    // Renderer-owned GPU copy; released with the mesh.
    mutable std::shared_ptr<void> gpu;
    mutable uint64_t gpuVersion = 0;

private:
    std::vector<std::vector<uint32_t>> subMeshes_;
    Bounds bounds_;
    uint64_t version_ = 1;
};

struct CombineInstance {
    std::shared_ptr<const Mesh> mesh;
    int subMeshIndex = 0;
    Mat4 transform{1.0f};
};

}  // namespace engine
