// The static meshes of a campaign level drawn combined, headless, with the real templates: one combined object
// per material group, the merged renderers off and nothing else; objective points keep their own mesh, so a
// reached point still goes out, and a broken wall, drawn by its own mesh, is gone from view; the next level clears the combined objects of the last one.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/world/Beam.h"
#include "game/world/MeshCombiner.h"
#include "game/world/MissionChecker.h"
#include "tests/scenario/world/LevelFixture.h"

using namespace game;
using engine::GameObject;
using engine::MeshRenderer;
using engine::Vec3;

namespace {

class Combining : public LevelScene {
protected:
    MeshCombiner* combiner() const { return levelParent()->gameObject()->GetComponent<MeshCombiner>(); }
    std::vector<GameObject*> Combined() const {
        std::vector<GameObject*> out;
        for (auto& ref : combiner()->listTempInst)
            if (ref && !ref->IsMarkedForDestroy()) out.push_back(ref.Get());
        return out;
    }
    // Renderers of the level's objects and their parts, with their owner.
    std::vector<std::pair<GameObject*, MeshRenderer*>> Renderers() const {
        std::vector<std::pair<GameObject*, MeshRenderer*>> out;
        for (int i = 0; i < levelParent()->childCount(); ++i) {
            GameObject* c = levelParent()->GetChild(i)->gameObject();
            if (c->IsMarkedForDestroy()) continue;
            if (auto* r = c->GetComponent<MeshRenderer>()) out.push_back({c, r});
            for (int j = 0; j < c->transform()->childCount(); ++j)
                if (auto* r = c->transform()->GetChild(j)->gameObject()->GetComponent<MeshRenderer>())
                    out.push_back({c, r});
        }
        return out;
    }
    static size_t Triangles(const MeshRenderer* r) {
        auto* f = r->gameObject()->GetComponent<engine::MeshFilter>();
        return f && f->sharedMesh() ? f->sharedMesh()->TriangleIndexCount() / 3 : 0;
    }
    GameObject* Drop(const Vec3& at) {
        GameObject* go = GameObject::Create("Machine_block");
        go->SetLayer(9);
        go->transform()->SetPosition(at + Vec3(0, 3, 0));
        go->AddComponent<engine::BoxCollider>()->size = Vec3(0.8f);
        go->AddComponent<engine::Rigidbody>();
        return go;
    }
};

TEST_F(Combining, AShippedLevelIsDrawnOneMeshPerMaterialAndOnlyMergedRenderersGoOut) {
    StartMap("campaign", 0);
    ASSERT_NE(combiner(), nullptr) << "the level parent carries the combiner";
    Seconds(0.5f);
    const auto combined = Combined();
    ASSERT_FALSE(combined.empty());
    std::set<std::string> combinedMaterials;
    size_t combinedTriangles = 0;
    for (GameObject* go : combined) {
        auto* r = go->GetComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->enabled());
        auto mesh = go->GetComponent<engine::MeshFilter>()->sharedMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->subMeshCount(), r->materialCount()) << go->name;
        for (auto& m : r->sharedMaterials()) EXPECT_TRUE(combinedMaterials.insert(m->name).second) << m->name << " in one mesh only";
        combinedTriangles += Triangles(r);
    }
    // What went out is what went in; the objects that look after their own mesh stay lit.
    size_t offTriangles = 0;
    std::map<std::string, int> staticShown;  // material -> renderers of static objects still drawn alone
    for (auto [owner, r] : Renderers()) {
        if (MeshCombiner::KeepsOwnMesh(owner)) {
            EXPECT_TRUE(r->enabled()) << owner->name << " keeps its own mesh";
            continue;
        }
        if (!r->enabled()) offTriangles += Triangles(r);
        else ++staticShown[r->sharedMaterials().at(0)->name];
    }
    EXPECT_EQ(offTriangles, combinedTriangles);
    for (auto& [material, n] : staticShown) {
        EXPECT_EQ(n, 1) << material << ": only a lone mesh of a material is drawn on its own";
        EXPECT_EQ(combinedMaterials.count(material), 0u) << material;
    }
    GameObject* point = LevelObject("Point_move");
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(point->GetComponent<MeshRenderer>()->enabled());
}

TEST_F(Combining, AMeshThatDoesNotMatchItsMaterialsStaysVisibleAndAReachedPointStillGoesOut) {
    WithLevels({{"Level_940", LevelText(1, {{"Road_tile", 0, 10}, {"Road_tile", 4, 10}, {"Road_tile", 8, 10},
                                       {"Point_move", 0, 20}, {"Point_move", -10, 20}, {"Boulder", 10, 30}},
                                      ",\"useMission\":[true,false],\"idMissionPointer\":[0,0]")}});
    StartMap("campaign", 940);
    // One road tile names a second material its box has no part for.
    GameObject* odd = LevelObject("Road_tile", 2);
    odd->GetComponent<MeshRenderer>()->materialNames = {"Ground", "Rock"};
    Seconds(0.5f);
    ASSERT_EQ(Combined().size(), 1u) << "the road; the points keep their own markers, the lone boulder is drawn as it is";
    EXPECT_FALSE(LevelObject("Road_tile", 0)->GetComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(LevelObject("Road_tile", 1)->GetComponent<MeshRenderer>()->enabled());
    EXPECT_TRUE(odd->GetComponent<MeshRenderer>()->enabled()) << "left out of the combined mesh, so still drawn";
    EXPECT_TRUE(LevelObject("Boulder")->GetComponent<MeshRenderer>()->enabled());

    PressPlay();
    GameObject* point = LevelObject("Point_move");
    ASSERT_TRUE(point->GetComponent<MeshRenderer>()->enabled());
    Drop(point->transform()->position());
    Seconds(1.5f);
    EXPECT_EQ(mission()->GetBeamCountCur(), 1);
    EXPECT_FALSE(point->GetComponent<MeshRenderer>()->enabled()) << "the reached point's marker goes out";
}

// Combined first, then played: a heavy block dropped on the wooden wall breaks it and one dropped on the point reaches
// it. Neither was baked into a combined mesh, so both go out of sight, while the road stays drawn combined.
TEST_F(Combining, ABrokenWallAndAReachedPointStillDisappearAfterCombining) {
    WithLevels({{"Level_941", LevelText(1, {{"Road_tile", 0, 6}, {"Road_tile", 4, 6}, {"Road_tile", 8, 6},
                                       {"Wooden_wall", 0, 14}, {"Point_move", -10, 20}},
                                      ",\"useMission\":[true,true],\"idMissionPointer\":[1,0],"
                                      "\"dontDestroyWall\":[false]")}});
    StartMap("campaign", 941);
    Seconds(0.5f);
    ASSERT_EQ(Combined().size(), 1u) << "the road tiles";
    GameObject* wall = LevelObject("Wooden_wall");
    GameObject* point = LevelObject("Point_move");
    ASSERT_TRUE(wall && point);
    auto shown = [](GameObject* go) {
        int n = 0;
        for (auto* r : go->GetComponentsInChildren<MeshRenderer>())
            if (r->enabled() && r->gameObject()->activeInHierarchy()) ++n;
        return n;
    };
    const int wallShown = shown(wall);
    ASSERT_GT(wallShown, 0) << "the wall is drawn by its own renderers";
    ASSERT_TRUE(point->GetComponent<MeshRenderer>()->enabled());
    // No combined vertex stands where the wall or the point is: what breaks or goes out is not painted twice.
    for (GameObject* go : Combined())
        for (const Vec3& v : go->GetComponent<engine::MeshFilter>()->sharedMesh()->vertices) {
            EXPECT_GT(engine::Distance(Vec3(v.x, 0, v.z), Vec3(wall->transform()->position().x, 0,
                                                               wall->transform()->position().z)), 1.5f);
            EXPECT_GT(engine::Distance(Vec3(v.x, 0, v.z), Vec3(point->transform()->position().x, 0,
                                                               point->transform()->position().z)), 2.5f);
        }

    PressPlay();
    Beam* beam = wall->GetComponent<Beam>();
    ASSERT_NE(beam, nullptr);
    GameObject* ram = Drop(wall->transform()->position() + Vec3(0, 1, 0));
    ram->GetComponent<engine::Rigidbody>()->mass = 40;
    Drop(point->transform()->position());
    Seconds(2.0f);
    ASSERT_TRUE(beam->IsBroken()) << "the falling block breaks the wall";
    for (auto& o : beam->objects) EXPECT_FALSE(o->activeInHierarchy()) << "the standing wall is gone";
    EXPECT_FALSE(point->GetComponent<MeshRenderer>()->enabled()) << "the reached point's marker goes out";
    for (GameObject* go : Combined()) EXPECT_TRUE(go->GetComponent<MeshRenderer>()->enabled());
}

TEST_F(Combining, TheNextLevelClearsTheLastOnesCombinedObjectsAndLevel13IsNotCombined) {
    WithLevels({{"Level_13", LevelText(1, {{"Road_tile", 0, 10}, {"Road_tile", 4, 10}}, "")}});
    StartMap("campaign", 0);
    Seconds(0.5f);
    std::vector<engine::Ref<GameObject>> before;
    for (GameObject* go : Combined()) before.emplace_back(go);
    ASSERT_FALSE(before.empty());
    mission()->LoadLevel(3);
    Frames(1);
    for (auto& old : before) EXPECT_FALSE(old) << "gone with the level, before the new level is combined";
    Seconds(0.5f);
    auto triangles = [&] {
        size_t n = 0;
        for (GameObject* go : Combined()) n += Triangles(go->GetComponent<MeshRenderer>());
        return n;
    };
    const size_t once = triangles();
    EXPECT_GT(once, 0u);
    combiner()->SetCombiner();  // again over the same level: the same meshes, nothing lost
    Seconds(0.5f);
    EXPECT_EQ(triangles(), once);
    mission()->LoadLevel(13);
    Seconds(0.5f);
    EXPECT_TRUE(Combined().empty());
    EXPECT_TRUE(LevelObject("Road_tile", 0)->GetComponent<MeshRenderer>()->enabled());
    EXPECT_TRUE(LevelObject("Road_tile", 1)->GetComponent<MeshRenderer>()->enabled());
}

}  // namespace
