#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"

using namespace engine;

namespace {

// Signed volume by the divergence theorem; positive when every triangle faces outwards.
float Volume(const Mesh& m) {
    double v = 0;
    for (int s = 0; s < m.subMeshCount(); ++s) {
        const auto& t = m.GetTriangles(s);
        for (size_t i = 0; i + 2 < t.size(); i += 3)
            v += glm::dot(m.vertices[t[i]], glm::cross(m.vertices[t[i + 1]], m.vertices[t[i + 2]]));
    }
    return static_cast<float>(v / 6.0);
}

// Triangles whose winding disagrees with their vertex normals (front faces wind clockwise seen from outside).
int WrongWound(const Mesh& m) {
    int wrong = 0;
    for (int s = 0; s < m.subMeshCount(); ++s) {
        const auto& t = m.GetTriangles(s);
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            Vec3 n = glm::cross(m.vertices[t[i + 1]] - m.vertices[t[i]], m.vertices[t[i + 2]] - m.vertices[t[i]]);
            Vec3 vn = m.normals[t[i]] + m.normals[t[i + 1]] + m.normals[t[i + 2]];
            if (glm::dot(n, vn) <= 0) ++wrong;
        }
    }
    return wrong;
}

struct Shape {
    const char* name;
    Vec3 size;
    float volume;  // of the ideal shape
    bool closed;
};

}  // namespace

TEST(Primitives, ShapesAreClosedOutwardAndFillTheirBox) {
    const float pi = Mathf::PI;
    const Shape shapes[] = {
        {"box", {2, 1, 3}, 6, true},
        {"cylinder", {1, 2, 1}, pi * 0.25f * 2, true},
        {"sphere", {2, 2, 2}, 4.0f / 3 * pi, true},
        {"sphere", {1, 2, 3}, 4.0f / 3 * pi * 0.5f * 1 * 1.5f, true},
        {"capsule", {1, 2, 1}, pi * 0.25f * 1 + 4.0f / 3 * pi * 0.125f, true},
        {"cone", {2, 3, 2}, pi * 1 * 3 / 3, true},
        {"wedge", {1, 2, 4}, 4, true},
        {"plane", {10, 0, 10}, 0, false},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        auto m = Mesh::CreatePrimitive(s.name, s.size, Vec3(1, 2, 3));
        ASSERT_TRUE(m);
        ASSERT_EQ(m->subMeshCount(), 1);
        ASSERT_EQ(m->normals.size(), m->vertices.size());
        ASSERT_EQ(m->uv.size(), m->vertices.size());
        EXPECT_EQ(m->GetTriangles(0).size() % 3, 0u);
        for (auto& n : m->normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
        EXPECT_EQ(WrongWound(*m), 0);
        EXPECT_NEAR(m->bounds().center.x, 1, 1e-4f);
        EXPECT_NEAR(m->bounds().center.y, 2, 1e-4f);
        EXPECT_NEAR(m->bounds().center.z, 3, 1e-4f);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(m->bounds().size()[k], s.size[k], 1e-4f);
        if (s.closed) {
            // Moving the shape off the origin does not change a closed shape's volume.
            EXPECT_NEAR(Volume(*m), s.volume, s.volume * 0.04f);
        }
    }
}

TEST(Primitives, PlaneFacesUpAndWedgeRisesTowardsForward) {
    auto plane = Mesh::CreatePrimitive("plane", {2, 0, 2});
    for (auto& n : plane->normals) EXPECT_EQ(n, Vec::up);
    auto wedge = Mesh::CreatePrimitive("wedge", {1, 1, 1});
    // The top edge of the ramp lies at the back (+Z): every vertex at the top has z = +0.5.
    for (auto& v : wedge->vertices)
        if (v.y > 0.49f) {
            EXPECT_NEAR(v.z, 0.5f, 1e-5f);
        }
    // The slope faces up and towards -Z.
    bool slope = false;
    for (auto& n : wedge->normals)
        if (n.y > 0.1f) {
            slope = true;
            EXPECT_LT(n.z, 0);
        }
    EXPECT_TRUE(slope);
}

TEST(Primitives, UnknownShapeIsNullWithOneLineAndSharedOnesAreShared) {
    LogCapture log;
    EXPECT_EQ(Mesh::CreatePrimitive("teapot"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(Mesh::SharedPrimitive("box", {1, 2, 1}), Mesh::SharedPrimitive("box", {1, 2, 1}));
    EXPECT_NE(Mesh::SharedPrimitive("box", {1, 2, 1}), Mesh::SharedPrimitive("box", {1, 1, 1}));
}

TEST(Combine, MergedInstancesKeepCountsAndApplyTransforms) {
    auto box = Mesh::SharedPrimitive("box");
    std::vector<CombineInstance> ci(3);
    for (int i = 0; i < 3; ++i) {
        ci[i].mesh = box;
        ci[i].transform = glm::translate(Mat4(1), Vec3(10.0f * i, 0, 0));
    }
    // The third also turns 90 degrees about Y and doubles in height.
    ci[2].transform = glm::translate(Mat4(1), Vec3(20, 0, 0)) * glm::mat4_cast(AngleAxis(90, Vec::up)) *
                      glm::scale(Mat4(1), Vec3(1, 2, 1));
    auto merged = Mesh::Combine(ci);
    EXPECT_EQ(merged->vertices.size(), 3 * box->vertices.size());
    ASSERT_EQ(merged->subMeshCount(), 1);
    EXPECT_EQ(merged->GetTriangles(0).size(), 3 * box->GetTriangles(0).size());
    EXPECT_NEAR(merged->bounds().min().x, -0.5f, 1e-5f);
    EXPECT_NEAR(merged->bounds().max().x, 20.5f, 1e-5f);
    EXPECT_NEAR(merged->bounds().max().y, 1.0f, 1e-5f);
    // Volumes add up: 1 + 1 + 2, so every face still points out.
    EXPECT_NEAR(Volume(*merged), 4.0f, 1e-3f);
    EXPECT_EQ(WrongWound(*merged), 0);
    // The turned box's +X face normal now points along -Z (a positive turn about Y takes +Z to +X).
    size_t base = 2 * box->vertices.size();
    for (size_t i = 0; i < box->vertices.size(); ++i)
        if (box->normals[i] == Vec::right) {
            Vec3 n = merged->normals[base + i];
            EXPECT_NEAR(n.x, 0, 1e-5f);
            EXPECT_NEAR(n.z, -1, 1e-5f);
        }

    auto separate = Mesh::Combine(ci, false);
    ASSERT_EQ(separate->subMeshCount(), 3);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(separate->GetTriangles(s).size(), box->GetTriangles(0).size());
    auto untouched = Mesh::Combine(ci, true, false);
    EXPECT_NEAR(untouched->bounds().max().x, 0.5f, 1e-5f);
}

TEST(Combine, SubMeshesTakeOnlyTheirVerticesAndMirrorsKeepFrontFaces) {
    // Two sub-meshes over separate vertices: a box and, beside it, a wedge.
    auto two = Mesh::Combine({{Mesh::SharedPrimitive("box"), 0, Mat4(1)},
                              {Mesh::SharedPrimitive("wedge"), 0, glm::translate(Mat4(1), Vec3(3, 0, 0))}},
                             false);
    ASSERT_EQ(two->subMeshCount(), 2);
    auto wedgeOnly = Mesh::Combine({{two, 1, Mat4(1)}});
    EXPECT_EQ(wedgeOnly->vertices.size(), Mesh::SharedPrimitive("wedge")->vertices.size());
    EXPECT_NEAR(wedgeOnly->bounds().center.x, 3, 1e-5f);

    auto mirrored = Mesh::Combine({{Mesh::SharedPrimitive("cone"), 0, glm::scale(Mat4(1), Vec3(-1, 1, 1))}});
    EXPECT_GT(Volume(*mirrored), 0);
    EXPECT_EQ(WrongWound(*mirrored), 0);

    LogCapture log;
    auto some = Mesh::Combine({{nullptr, 0, Mat4(1)}, {two, 5, Mat4(1)}, {two, 0, Mat4(1)}});
    EXPECT_EQ(some->vertices.size(), 24u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST(Combine, GroupsByMaterialThenJoinsAsSubMeshes) {
    // How a level's static meshes are merged: per material the instances with their transforms, then the
    // per-material meshes side by side as sub-meshes, without transforms.
    auto box = Mesh::SharedPrimitive("box");
    auto cyl = Mesh::SharedPrimitive("cylinder");
    std::vector<CombineInstance> wood = {{box, 0, glm::translate(Mat4(1), Vec3(0, 0, 0))},
                                         {box, 0, glm::translate(Mat4(1), Vec3(2, 0, 0))}};
    std::vector<CombineInstance> steel = {{cyl, 0, glm::translate(Mat4(1), Vec3(0, 5, 0))}};
    std::shared_ptr<const Mesh> a = Mesh::Combine(wood), b = Mesh::Combine(steel);
    auto level = Mesh::Combine({{a, 0, glm::translate(Mat4(1), Vec3(100, 0, 0))}, {b, 0, Mat4(1)}}, false, false);
    ASSERT_EQ(level->subMeshCount(), 2);
    EXPECT_EQ(level->vertices.size(), 2 * box->vertices.size() + cyl->vertices.size());
    EXPECT_EQ(level->GetTriangles(0).size(), 2 * box->GetTriangles(0).size());
    EXPECT_EQ(level->GetTriangles(1).size(), cyl->GetTriangles(0).size());
    EXPECT_NEAR(level->bounds().max().x, 2.5f, 1e-5f);  // the outer transform was not applied
    EXPECT_NEAR(level->bounds().max().y, 5.5f, 1e-5f);
    // Sub-mesh 1 indexes only the cylinder's vertices, which follow the boxes'.
    for (uint32_t i : level->GetTriangles(1)) EXPECT_GE(i, 2 * box->vertices.size());
}
