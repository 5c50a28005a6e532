/*
 * Checks the engine's object layer through its public calls: poses in a transform hierarchy,
 * reparenting, turning, component lookups, and loading and saving reflected fields as JSON. The
 * tests hold objects as raw pointers and free none of them; the fixture shuts the runtime down
 * before and after each test instead. No frame is run, so each expectation reads the state left
 * directly by the calls above it. Steps within a test build on one another, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {
struct Objects : ::testing::Test {
    void SetUp() override { Runtime::Get().Shutdown(); }
    void TearDown() override { Runtime::Get().Shutdown(); }
};
bool Near(const Vec3& a, const Vec3& b, float eps = 1e-4f) { return glm::distance(a, b) < eps; }

class Tagged final : public Component {
    RIGSMITH_COMPONENT(Tagged)
};
// A type that declares itself and is derived from, and a final one below it that does not declare itself.
class Part : public Component {
    RIGSMITH_COMPONENT(Part)
};
// Leaves out the macro so that its kind stays the inherited one from Part. Adding it would remove
// the case the lookup test needs, where kind alone cannot tell the two apart.
class Wheel final : public Part {};
struct Fields final : Component {
    RIGSMITH_COMPONENT(Fields)
public:
    // A refused load must leave this 1 in place, so it has to differ from 0 and from the 7 that
    // accepted values write.
    int count = 1;
    float speed = 2;
    std::string label = "x";
    Vec3 offset{0};
    Color tint;
    // The strings are the JSON keys used for loading and saving; a key not listed here, such as
    // "bogus", is reported as a problem.
    void Reflect(Reflector& r) override { r("count", count)("speed", speed)("label", label)("offset", offset)("tint", tint); }
};

}  // namespace

TEST_F(Objects, WorldPoseThroughHierarchy) {
    auto* p = GameObject::Create("p");
    p->transform()->SetPosition({1, 0, 0});
    p->transform()->SetRotation(AngleAxis(90, Vec::up));
    p->transform()->SetLocalScale({2, 2, 2});
    auto* c = GameObject::Create("c", p->transform());
    c->transform()->SetLocalPosition({0, 0, 1});
    // 90 about +Y turns +Z into +X; scale 2 doubles the offset.
    EXPECT_TRUE(Near(c->transform()->position(), {3, 0, 0}));
    EXPECT_TRUE(Near(c->transform()->forward(), {1, 0, 0}));
    // Undoes the pose in reverse: less the position gives (2,0,0), turned back (0,0,2), divided by
    // the scale (0,0,1).
    EXPECT_TRUE(Near(p->transform()->InverseTransformPoint({3, 0, 0}), {0, 0, 1}));
    // Directions take only the rotation, while vectors take rotation and scale, hence length 1
    // here and 2 on the next line. Neither adds the position.
    EXPECT_TRUE(Near(p->transform()->TransformDirection({0, 0, 1}), {1, 0, 0}));
    EXPECT_TRUE(Near(p->transform()->TransformVector({0, 0, 1}), {2, 0, 0}));

    // A world position set on a child must go through the parent's inverse: (5,5,5) is stored as
    // local (-2.5,2.5,2).
    c->transform()->SetPosition({5, 5, 5});
    EXPECT_TRUE(Near(c->transform()->position(), {5, 5, 5}));
}

TEST_F(Objects, ReparentKeepingOrNotKeepingWorldPose) {
    auto* a = GameObject::Create("a");
    a->transform()->SetPosition({10, 0, 0});
    auto* b = GameObject::Create("b");
    b->transform()->SetPosition({1, 1, 1});
    // With true the world pose stays and the local one is recomputed: 1 - 10 = -9 on x. With
    // false, as for c below, the local numbers stay and the world x becomes 10 + 1 = 11.
    b->transform()->SetParent(a->transform(), true);
    EXPECT_TRUE(Near(b->transform()->position(), {1, 1, 1}));
    EXPECT_TRUE(Near(b->transform()->localPosition(), {-9, 1, 1}));
    auto* c = GameObject::Create("c");
    c->transform()->SetPosition({1, 1, 1});
    c->transform()->SetParent(a->transform(), false);
    EXPECT_TRUE(Near(c->transform()->position(), {11, 1, 1}));
    EXPECT_EQ(a->transform()->childCount(), 2);
    EXPECT_EQ(a->transform()->GetChild(0), b->transform());
    c->transform()->SetSiblingIndex(0);
    EXPECT_EQ(a->transform()->GetChild(0), c->transform());
    // An index past the last child gives null instead of failing.
    EXPECT_EQ(a->transform()->GetChild(5), nullptr);
    EXPECT_EQ(a->transform()->Find("b"), b->transform());
    // No cycles.
    a->transform()->SetParent(c->transform());
    EXPECT_EQ(a->transform()->parent(), nullptr);
}

TEST_F(Objects, RotateAroundAndRotateSpaces) {
    auto* go = GameObject::Create("g");
    Transform* t = go->transform();
    t->SetPosition({1, 0, 0});
    // Both the position and the facing turn: +X goes to -Z, and the object picks up the same 90
    // degrees.
    t->RotateAround({0, 0, 0}, Vec::up, 90);
    EXPECT_TRUE(Near(t->position(), {0, 0, -1}));
    EXPECT_TRUE(SameRotation(t->rotation(), AngleAxis(90, Vec::up)));
    t->SetRotation(AngleAxis(90, Vec::up));
    // A turn in Self space multiplies on the right of the current rotation, one in World space on
    // the left. The rotation is set again in between so that both start from the same pose.
    t->Rotate({90, 0, 0}, Space::Self);
    EXPECT_TRUE(SameRotation(t->rotation(), AngleAxis(90, Vec::up) * AngleAxis(90, Vec::right)));
    t->SetRotation(AngleAxis(90, Vec::up));
    t->Rotate({90, 0, 0}, Space::World);
    EXPECT_TRUE(SameRotation(t->rotation(), AngleAxis(90, Vec::right) * AngleAxis(90, Vec::up)));
}

TEST_F(Objects, ComponentLookupsAndFind) {
    auto* root = GameObject::Create("root");
    auto* mid = GameObject::Create("mid", root->transform());
    auto* leaf = GameObject::Create("leaf", mid->transform());
    auto* tag = mid->AddComponent<Tagged>();
    EXPECT_EQ(root->GetComponentInChildren<Tagged>(), tag);
    EXPECT_EQ(leaf->GetComponentInParent<Tagged>(), tag);
    EXPECT_EQ(leaf->GetComponent<Tagged>(), nullptr);
    EXPECT_EQ(leaf->GetComponent<Transform>(), leaf->transform());
    // Switching off mid also hides leaf, which was never switched off itself, from Find.
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Tagged>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Tagged>(true), tag);
    EXPECT_EQ(GameObject::Find("leaf"), nullptr) << "Find sees active objects only";
    mid->SetActive(true);
    EXPECT_EQ(GameObject::Find("leaf"), leaf);

    // Final types are matched by their kind, the rest by a cast: neither may take one type for another.
    auto* part = leaf->AddComponent<Part>();
    auto* wheel = leaf->AddComponent<Wheel>();
    auto* tag2 = leaf->AddComponent<Tagged>();
    EXPECT_EQ(leaf->GetComponent<Tagged>(), tag2);
    EXPECT_EQ(leaf->GetComponent<Wheel>(), wheel) << "not the Part before it, whose kind it inherits";
    EXPECT_EQ(leaf->GetComponent<Part>(), part);
    EXPECT_EQ(leaf->GetComponents<Part>(), (std::vector<Part*>{part, wheel}));
    EXPECT_EQ(leaf->GetComponents<Tagged>(), (std::vector<Tagged*>{tag2}));
    // The parent's component is listed before that of its descendant.
    EXPECT_EQ(root->GetComponentsInChildren<Tagged>(), (std::vector<Tagged*>{tag, tag2}));
}

TEST_F(Objects, ReflectionReportsBadValuesAndUnknownFields) {
    auto* go = GameObject::Create("f");
    auto* f = go->AddComponent<Fields>();
    std::vector<std::string> problems;
    // "label" is absent from the JSON, which is not a problem: it keeps its "x" and is still
    // saved. The last two hex digits of the tint are alpha, 0x80 = 128.
    LoadFields(*f, Json::parse(R"({"count":"three","speed":4.5,"offset":[1,2,3],"tint":"#FF000080","bogus":1})"),
               nullptr, [&](const std::string& field, const std::string&) { problems.push_back(field); });
    EXPECT_EQ(f->count, 1) << "a wrong value leaves the field alone";
    EXPECT_FLOAT_EQ(f->speed, 4.5f);
    EXPECT_TRUE(Near(f->offset, {1, 2, 3}));
    EXPECT_NEAR(f->tint.a, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(problems, (std::vector<std::string>{"count", "bogus"}));
    Json saved = SaveFields(*f);
    EXPECT_EQ(saved["label"], "x");
    EXPECT_EQ(saved["offset"], Json::parse("[1.0,2.0,3.0]"));
}

TEST_F(Objects, WholeNumbersTheFieldCannotHoldAreRefused) {
    auto* f = GameObject::Create("f")->AddComponent<Fields>();
    // 7.0 is accepted because its value is whole, while 7.5 is refused, not cut to 7. The last
    // three are whole but outside a 32-bit int; the largest, 2^64 - 1, would turn into -1 if
    // simply narrowed.
    struct Case {
        const char* json;
        int want;
        bool refused;
    } cases[] = {{R"({"count":7})", 7, false},          {R"({"count":7.0})", 7, false},
                 {R"({"count":7.5})", 1, true},         {R"({"count":1e30})", 1, true},
                 {R"({"count":-3000000000})", 1, true}, {R"({"count":18446744073709551615})", 1, true}};
    for (const Case& c : cases) {
        // All rows share one component, so an accepted 7 would otherwise carry over into the
        // refused rows.
        f->count = 1;
        int problems = 0;
        LoadFields(*f, Json::parse(c.json), nullptr, [&](const std::string&, const std::string&) { ++problems; });
        EXPECT_EQ(f->count, c.want) << c.json;
        EXPECT_EQ(problems, c.refused ? 1 : 0) << c.json;
    }
}
