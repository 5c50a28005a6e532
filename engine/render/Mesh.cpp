/*
 * Builds, edits and combines triangle meshes in main memory. CreatePrimitive picks a Build
 * function by shape name; these work around the origin with half sizes and feed a Builder, which
 * writes vertices straight into the mesh but gathers triangles aside until SetTriangles takes
 * them. Combine copies the vertices that the chosen sub-meshes use into one new mesh. Both compute
 * the bounds from the finished vertices, and the setters, Clear and assignment end in MarkChanged,
 * which raises the version number.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/Log.h"

namespace engine {

Mesh::Mesh() = default;
Mesh::~Mesh() = default;

Mesh::Mesh(const Mesh& o)
    : name(o.name), vertices(o.vertices), normals(o.normals), uv(o.uv), colors(o.colors), subMeshes_(o.subMeshes_),
      bounds_(o.bounds_) {}

Mesh& Mesh::operator=(const Mesh& o) {
    if (this == &o) return *this;
    name = o.name;
    vertices = o.vertices;
    normals = o.normals;
    uv = o.uv;
    colors = o.colors;
    subMeshes_ = o.subMeshes_;
    bounds_ = o.bounds_;
    // The version is not taken from `o` but goes up from this mesh's own count; a borrowed number
    // could equal one already uploaded for the old contents.
    MarkChanged();
    return *this;
}

void Mesh::SetSubMeshCount(int n) {
    subMeshes_.resize(static_cast<size_t>(std::max(0, n)));
    MarkChanged();
}

const std::vector<uint32_t>& Mesh::GetTriangles(int subMesh) const {
    static const std::vector<uint32_t> empty;
    if (subMesh < 0 || subMesh >= subMeshCount()) return empty;
    return subMeshes_[static_cast<size_t>(subMesh)];
}

void Mesh::SetTriangles(std::vector<uint32_t> indices, int subMesh) {
    if (subMesh < 0) return;
    // A gap is filled with empty lists: index 3 on a mesh with one sub-mesh gives four, with 1 and
    // 2 empty.
    if (subMesh >= subMeshCount()) subMeshes_.resize(static_cast<size_t>(subMesh) + 1);
    subMeshes_[static_cast<size_t>(subMesh)] = std::move(indices);
    MarkChanged();
}

size_t Mesh::TriangleIndexCount() const {
    size_t n = 0;
    for (auto& s : subMeshes_) n += s.size();
    return n;
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = {};
        return;
    }
    Vec3 lo = vertices[0], hi = vertices[0];
    for (auto& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds_.center = (lo + hi) * 0.5f;
    bounds_.extents = (hi - lo) * 0.5f;
}

// Sums face normals per vertex index, not per position, so a corner stored twice keeps two normals
// and its edge stays hard.
void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vec3(0));
    for (auto& s : subMeshes_)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
            if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
            // The length of the cross product is twice the triangle's area, so adding it before
            // normalizing gives the weighting: right-angled legs of 2 and 1 add a length of 2,
            // legs of 1 and 1 a length of 1.
            Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
    for (auto& n : normals) n = Normalized(n);
    MarkChanged();
}

void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    colors.clear();
    subMeshes_.clear();
    bounds_ = {};
    MarkChanged();
}

void Mesh::MarkChanged() { ++version_; }

// ---- primitives ----------------------------------------------------------------------------------------------

namespace {

// A multiple of 4, so rings have points at 0, 90, 180 and 270 degrees and round shapes reach the
// full width and depth asked for.
constexpr int kSegments = 24;  // around round shapes
constexpr int kStacks = 16;    // pole to pole on spheres

// Vertices go into `m` at once because Tri reads their positions and normals back by index; `tri`
// must be handed to SetTriangles afterwards.
struct Builder {
    Mesh& m;
    std::vector<uint32_t> tri;
    uint32_t Add(const Vec3& p, const Vec3& n, const Vec2& t) {
        m.vertices.push_back(p);
        m.normals.push_back(n);
        m.uv.push_back(t);
        return static_cast<uint32_t>(m.vertices.size() - 1);
    }
    // Winds the triangle so it faces `outward`; degenerate triangles are dropped.
    void Tri(uint32_t a, uint32_t b, uint32_t c, const Vec3& outward) {
        Vec3 n = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
        // The dot product is four times the squared area, so triangles collapsed at a sphere's
        // pole or by a zero size are left out.
        if (glm::dot(n, n) < 1e-14f) return;
        if (glm::dot(n, outward) < 0) std::swap(b, c);
        tri.insert(tri.end(), {a, b, c});
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) {
        Tri(a, b, c, m.normals[a] + m.normals[b] + m.normals[c]);
    }
    void Quad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& n) {
        uint32_t a = Add(p0, n, {0, 0}), b = Add(p1, n, {1, 0}), c = Add(p2, n, {1, 1}), d = Add(p3, n, {0, 1});
        Tri(a, b, c, n);
        Tri(a, c, d, n);
    }
};

// Each face has four vertices of its own, 24 in all. For axis 0, sign +1 and h = (1, 2, 3), c is
// (1, 0, 0), du (0, 2, 0) and dv (0, 0, 3); sign -1 keeps the corner order and Tri turns the
// triangles round.
void BuildBox(Builder& b, const Vec3& h) {
    const Vec3 axes[3] = {Vec::right, Vec::up, Vec::forward};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            Vec3 n = axes[axis] * sign;
            Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            Vec3 c = n * h;
            Vec3 du = u * h, dv = v * h;
            b.Quad(c - du - dv, c + du - dv, c + du + dv, c - du + dv, n);
        }
}

void BuildPlane(Builder& b, const Vec3& h) {
    b.Quad({-h.x, 0, -h.z}, {h.x, 0, -h.z}, {h.x, 0, h.z}, {-h.x, 0, h.z}, Vec::up);
}

void BuildWedge(Builder& b, const Vec3& h) {
    // Bottom and back faces.
    b.Quad({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, Vec::down);
    b.Quad({-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, Vec::forward);
    // The slope from the bottom front edge to the top back edge.
    Vec3 slopeN = Normalized(Vec3(0, 2 * h.z, -2 * h.y));
    // The slope runs along (0, 2 * h.y, 2 * h.z), whose dot product with slopeN is 0; for a unit
    // cube slopeN is about (0, 0.71, -0.71).
    b.Quad({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, slopeN);
    for (float sx : {-1.0f, 1.0f}) {
        Vec3 n = Vec::right * sx;
        uint32_t a = b.Add({sx * h.x, -h.y, -h.z}, n, {0, 0});
        uint32_t c = b.Add({sx * h.x, -h.y, h.z}, n, {1, 0});
        uint32_t d = b.Add({sx * h.x, h.y, h.z}, n, {1, 1});
        b.Tri(a, c, d, n);
    }
}

// A ring of kSegments+1 vertices (the seam doubled for texture coordinates).
void BuildCylinder(Builder& b, const Vec3& h) {
    for (int i = 0; i <= kSegments; ++i) {
        float t = static_cast<float>(i) / kSegments, a = t * 2 * Mathf::PI;
        float cx = std::cos(a), sz = std::sin(a);
        // The normal of an ellipse, not the direction from the axis: h.x = 1 and h.z = 2 at 45
        // degrees give about (0.89, 0, 0.45). The 1e-6 floor avoids dividing by zero on a flat
        // size.
        Vec3 n = Normalized(Vec3(cx / std::max(h.x, 1e-6f), 0, sz / std::max(h.z, 1e-6f)));
        b.Add({cx * h.x, -h.y, sz * h.z}, n, {t, 0});
        b.Add({cx * h.x, h.y, sz * h.z}, n, {t, 1});
    }
    for (uint32_t i = 0; i < kSegments; ++i) {
        // Vertices were added in bottom and top pairs, so a + 1 lies above a. Counting from 0
        // needs a mesh that had no vertices before, as CreatePrimitive passes.
        uint32_t a = 2 * i, c = 2 * i + 2;
        b.Tri(a, c, c + 1);
        b.Tri(a, c + 1, a + 1);
    }
    for (float sy : {-1.0f, 1.0f}) {
        Vec3 n = Vec::up * sy;
        uint32_t center = b.Add({0, sy * h.y, 0}, n, {0.5f, 0.5f});
        for (int i = 0; i <= kSegments; ++i) {
            float a = static_cast<float>(i) / kSegments * 2 * Mathf::PI;
            b.Add({std::cos(a) * h.x, sy * h.y, std::sin(a) * h.z}, n,
                  {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (uint32_t i = 0; i < kSegments; ++i) b.Tri(center, center + 1 + i, center + 2 + i, n);
    }
}

void BuildCone(Builder& b, const Vec3& h) {
    const float height = 2 * h.y;
    uint32_t first = static_cast<uint32_t>(b.m.vertices.size());
    // The outward part grows with height over radius: size (1, 1, 1) at angle 0 gives (2, 1, 0),
    // normalized to about (0.89, 0.45, 0).
    auto sideNormal = [&](float a) {
        return Normalized(Vec3(std::cos(a) * height / std::max(h.x, 1e-6f), 1.0f,
                               std::sin(a) * height / std::max(h.z, 1e-6f)));
    };
    for (int i = 0; i <= kSegments; ++i) {
        float t = static_cast<float>(i) / kSegments, a = t * 2 * Mathf::PI;
        b.Add({std::cos(a) * h.x, -h.y, std::sin(a) * h.z}, sideNormal(a), {t, 0});
    }
    for (int i = 0; i < kSegments; ++i) {
        float t = (i + 0.5f) / kSegments, a = t * 2 * Mathf::PI;
        // The tip has no single normal, so each segment gets an apex vertex of its own, with the
        // normal and texture coordinate of the segment's middle.
        uint32_t apex = b.Add({0, h.y, 0}, sideNormal(a), {t, 1});
        b.Tri(first + i, first + i + 1, apex);
    }
    uint32_t center = b.Add({0, -h.y, 0}, Vec::down, {0.5f, 0.5f});
    for (int i = 0; i <= kSegments; ++i) {
        float a = static_cast<float>(i) / kSegments * 2 * Mathf::PI;
        b.Add({std::cos(a) * h.x, -h.y, std::sin(a) * h.z}, Vec::down,
              {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (uint32_t i = 0; i < kSegments; ++i) b.Tri(center, center + 1 + i, center + 2 + i, Vec::down);
}

// Rings from the top pole down. Each ring lies on the unit sphere at polar angle `phi`, lifted by `lift` and
// scaled by `r`; normals follow the ellipsoid.
void AddRings(Builder& b, const std::vector<std::pair<float, float>>& rings, const Vec3& r) {
    uint32_t first = static_cast<uint32_t>(b.m.vertices.size());
    for (size_t k = 0; k < rings.size(); ++k) {
        // Needs at least two rings, or the divisor is 0. It counts rings, not distance: of a
        // capsule's 18 rings, the straight wall gets 1/17 of the texture height however long it
        // is.
        float v = static_cast<float>(k) / static_cast<float>(rings.size() - 1);
        auto [phi, lift] = rings[k];
        float y = std::cos(phi), s = std::sin(phi);
        for (int i = 0; i <= kSegments; ++i) {
            float t = static_cast<float>(i) / kSegments, a = t * 2 * Mathf::PI;
            Vec3 unit(std::cos(a) * s, y, std::sin(a) * s);
            // At the point unit * r an ellipsoid's normal goes as position / r², which is unit /
            // r.
            Vec3 n = Normalized(unit / glm::max(r, Vec3(1e-6f)));
            b.Add(unit * r + Vec3(0, lift, 0), n, {t, 1 - v});
        }
    }
    const uint32_t row = kSegments + 1;
    for (uint32_t k = 0; k + 1 < rings.size(); ++k)
        for (uint32_t i = 0; i < kSegments; ++i) {
            // `c` lies on the ring below `a`. At a pole one ring shrinks to a point, so one of the
            // two triangles collapses and Tri drops it.
            uint32_t a = first + k * row + i, c = a + row;
            b.Tri(a, a + 1, c + 1);
            b.Tri(a, c + 1, c);
        }
}

void BuildSphere(Builder& b, const Vec3& h) {
    std::vector<std::pair<float, float>> rings;
    for (int k = 0; k <= kStacks; ++k) rings.push_back({Mathf::PI * k / kStacks, 0.0f});
    AddRings(b, rings, h);
}

void BuildCapsule(Builder& b, const Vec3& h) {
    float r = std::min(h.x, h.z);
    float cap = std::min(r, h.y);  // a capsule shorter than its width is a squashed sphere
    float half = h.y - cap;
    Vec3 radii(h.x, cap, h.z);
    std::vector<std::pair<float, float>> rings;
    const int halfStacks = kStacks / 2;
    for (int k = 0; k <= halfStacks; ++k) rings.push_back({0.5f * Mathf::PI * k / halfStacks, half});
    // The equator comes twice, at +half and -half, and the band between is the straight wall. Size
    // (1, 2, 1) gives cap 0.5 and half 0.5; with half 0 the band has no area and is dropped.
    for (int k = 0; k <= halfStacks; ++k) rings.push_back({0.5f * Mathf::PI * (1 + float(k) / halfStacks), -half});
    AddRings(b, rings, radii);
}

}  // namespace

bool Mesh::IsPrimitiveName(const std::string& s) {
    return s == "box" || s == "cylinder" || s == "sphere" || s == "capsule" || s == "cone" || s == "plane" ||
           s == "wedge";
}

std::shared_ptr<Mesh> Mesh::CreatePrimitive(const std::string& shape, const Vec3& size, const Vec3& center) {
    if (!IsPrimitiveName(shape)) {
        Log::Warning("Mesh", "unknown mesh shape \"" + shape + "\"");
        return nullptr;
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->name = shape;
    Builder b{*mesh, {}};
    Vec3 h = glm::abs(size) * 0.5f;
    // Keep this chain in step with IsPrimitiveName: a name accepted there without a branch here
    // would come out as a capsule.
    if (shape == "box") BuildBox(b, h);
    else if (shape == "plane") BuildPlane(b, h);
    else if (shape == "wedge") BuildWedge(b, h);
    else if (shape == "cylinder") BuildCylinder(b, h);
    else if (shape == "cone") BuildCone(b, h);
    else if (shape == "sphere") BuildSphere(b, h);
    else BuildCapsule(b, h);
    for (auto& v : mesh->vertices) v += center;
    mesh->SetTriangles(std::move(b.tri), 0);
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<const Mesh> Mesh::SharedPrimitive(const std::string& shape, const Vec3& size, const Vec3& center) {
    using Key = std::tuple<std::string, float, float, float, float, float, float>;
    // Entries stay for the life of the program, so callers with the same seven values hold one
    // object. A null for an unknown name is not stored.
    static std::map<Key, std::shared_ptr<const Mesh>> cache;
    Key key{shape, size.x, size.y, size.z, center.x, center.y, center.z};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::shared_ptr<const Mesh> m = CreatePrimitive(shape, size, center);
    if (m) cache.emplace(key, m);
    return m;
}

// ---- combining -----------------------------------------------------------------------------------------------

std::shared_ptr<Mesh> Mesh::Combine(const std::vector<CombineInstance>& instances, bool mergeSubMeshes,
                                    bool useMatrices) {
    auto out = std::make_shared<Mesh>();
    out->name = "Combined Mesh";
    // Decided over all instances first, as the output arrays must match the vertices in length: if
    // one mesh has uv, those without get (0, 0), and likewise zero normals or white.
    bool anyNormals = false, anyUv = false, anyColors = false;
    for (auto& ci : instances) {
        if (!ci.mesh) continue;
        anyNormals |= !ci.mesh->normals.empty();
        anyUv |= !ci.mesh->uv.empty();
        anyColors |= !ci.mesh->colors.empty();
    }
    size_t reserve = 0, indexCount = 0;
    for (auto& ci : instances)
        if (ci.mesh) reserve += ci.mesh->vertices.size(), indexCount += ci.mesh->TriangleIndexCount();
    out->vertices.reserve(reserve);
    if (anyNormals) out->normals.reserve(reserve);
    if (anyUv) out->uv.reserve(reserve);
    if (anyColors) out->colors.reserve(reserve);
    std::vector<uint32_t> merged;
    if (mergeSubMeshes) merged.reserve(indexCount);
    // Source index to output index, -1 while not copied. With 100 vertices already out, indices 5,
    // 7, 5 become 100, 101, 100. It starts afresh for each instance.
    std::vector<int64_t> remap;
    int skipped = 0;
    for (auto& ci : instances) {
        const Mesh* m = ci.mesh.get();
        if (!m || ci.subMeshIndex < 0 || ci.subMeshIndex >= m->subMeshCount()) {
            ++skipped;
            continue;
        }
        const Mat4 M = useMatrices ? ci.transform : Mat4(1.0f);
        // Keeps normals square to a stretched surface: scale (2, 1, 1) halves a normal's x before
        // normalizing, where a position's x doubles.
        const glm::mat3 N = glm::transpose(glm::inverse(glm::mat3(M)));
        // A negative determinant, as from scale (-1, 1, 1), turns triangles inside out; swapping
        // two corners below turns them back.
        const bool mirrored = glm::determinant(glm::mat3(M)) < 0;
        remap.assign(m->vertices.size(), -1);
        std::vector<uint32_t> local;
        const auto& src = m->GetTriangles(ci.subMeshIndex);
        local.reserve(src.size());
        for (uint32_t idx : src) {
            if (idx >= m->vertices.size()) continue;
            if (remap[idx] < 0) {
                remap[idx] = static_cast<int64_t>(out->vertices.size());
                out->vertices.push_back(Vec3(M * Vec4(m->vertices[idx], 1.0f)));
                if (anyNormals)
                    out->normals.push_back(idx < m->normals.size() ? Normalized(N * m->normals[idx]) : Vec3(0));
                if (anyUv) out->uv.push_back(idx < m->uv.size() ? m->uv[idx] : Vec2(0));
                if (anyColors) out->colors.push_back(idx < m->colors.size() ? m->colors[idx] : Color::White());
            }
            local.push_back(static_cast<uint32_t>(remap[idx]));
        }
        local.resize(local.size() / 3 * 3);
        if (mirrored)
            for (size_t i = 0; i < local.size(); i += 3) std::swap(local[i + 1], local[i + 2]);
        // Unmerged, a skipped instance leaves no empty sub-mesh: if the second of three is
        // skipped, the third becomes sub-mesh 1.
        if (mergeSubMeshes) merged.insert(merged.end(), local.begin(), local.end());
        else out->subMeshes_.push_back(std::move(local));
    }
    if (skipped) Log::Warning("Mesh", "combining skipped " + std::to_string(skipped) + " instance(s) without a mesh or sub-mesh");
    if (mergeSubMeshes) out->subMeshes_.push_back(std::move(merged));
    out->RecalculateBounds();
    out->MarkChanged();
    return out;
}

}  // namespace engine
