/*
 * Pins down when components wake, update and die, and what handles and clones see of it. Recorder
 * writes each callback into the shared gEvents list, and tests compare that list exactly, clearing
 * it between steps so that one step's events don't mix with the next. Linker holds references of
 * several kinds for the cloning test. Time moves only through Frame, 0.02 s a call, which also
 * carries out pending destroys and scene changes. The fixture resets runtime, clock and list
 * before each test, so counts and times start from nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {
// The order of entries is what the tests check, so a new callback in Recorder or an extra Recorder
// in a scene changes the expected lists.
std::vector<std::string> gEvents;

class Recorder final : public Component {
    RIGSMITH_COMPONENT(Recorder)
public:
    // Read when an event happens, not when the component is made, so a tag set before waking
    // appears in Awake too.
    std::string tag = "r";
    void Reflect(Reflector& r) override { r("tag", tag); }
    void Awake() override { gEvents.push_back(tag + ".Awake"); }
    void OnEnable() override { gEvents.push_back(tag + ".OnEnable"); }
    void Start() override { gEvents.push_back(tag + ".Start"); }
    void FixedUpdate() override { gEvents.push_back(tag + ".FixedUpdate"); }
    void Update() override { gEvents.push_back(tag + ".Update"); }
    void LateUpdate() override { gEvents.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { gEvents.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { gEvents.push_back(tag + ".OnDestroy"); }
};

// Refers to an object, a component, a transform and a list of transforms, so that cloning is tried
// on each form a reference can take here.
class Linker final : public Component {
    RIGSMITH_COMPONENT(Linker)
public:
    Ref<GameObject> target;
    Ref<Linker> peer;
    Ref<Transform> outside;
    std::vector<Ref<Transform>> list;
    int number = 0;
    void Reflect(Reflector& r) override {
        r("target", target)("peer", peer)("outside", outside)("list", list)("number", number);
    }
};

struct Lifecycle : ::testing::Test {
    void SetUp() override {
        Runtime::Get().Shutdown();
        // The single fixed step per frame and the timed destroy are counted from a clock at zero.
        Time::Reset();
        gEvents.clear();
    }
    void TearDown() override { Runtime::Get().Shutdown(); }
    static void Frame() { Runtime::Get().Frame(0.02f); }
    // The tag is set after AddComponent. Outside a ConstructionScope the wake events may therefore
    // carry the default "r", so tests that compare them use a scope or an inactive object.
    static Recorder* Make(const std::string& tag, Transform* parent = nullptr) {
        auto* go = GameObject::Create(tag, parent);
        auto* r = go->AddComponent<Recorder>();
        r->tag = tag;
        return r;
    }
};
}  // namespace

TEST_F(Lifecycle, OrderWithinFirstFrames) {
    // Held by pointer so that the test can end construction in the middle of its body with delete
    // and look at the events on both sides.
    Runtime::ConstructionScope* scope = new Runtime::ConstructionScope;
    auto* r = Make("a");
    EXPECT_TRUE(gEvents.empty()) << "woken only when construction ends";
    delete scope;
    EXPECT_EQ(gEvents, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    gEvents.clear();
    Frame();  // 0.02 s: exactly one fixed step
    EXPECT_EQ(gEvents, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    gEvents.clear();
    Destroy(r->gameObject());
    EXPECT_TRUE(gEvents.empty()) << "Destroy waits for the end of the frame";
    Frame();
    // The object lives through one more full frame, and OnDisable and OnDestroy come after
    // LateUpdate. Start is not repeated.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable",
                                                 "a.OnDestroy"}));
}

TEST_F(Lifecycle, ActivationChanges) {
    auto* parent = Make("p");
    auto* child = Make("c", parent->transform());
    Frame();
    gEvents.clear();

    parent->gameObject()->SetActive(false);
    // The parent hears of it before the child, here and when it is activated again.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"p.OnDisable", "c.OnDisable"}));
    // Switching the parent off leaves the child's own flag alone; only activeInHierarchy changes.
    // That is how the child comes back with its parent.
    EXPECT_TRUE(child->gameObject()->activeSelf());
    EXPECT_FALSE(child->gameObject()->activeInHierarchy());
    gEvents.clear();
    Frame();
    EXPECT_TRUE(gEvents.empty()) << "inactive objects get no updates";

    parent->gameObject()->SetActive(true);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"p.OnEnable", "c.OnEnable"}));
    gEvents.clear();

    // A disabled component keeps its object active but gets no updates.
    child->SetEnabled(false);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"c.OnDisable"}));
    gEvents.clear();
    Frame();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"p.FixedUpdate", "p.Update", "p.LateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectAwakesOnFirstActivation) {
    auto* go = GameObject::Create("x");
    go->SetActive(false);
    auto* r = go->AddComponent<Recorder>();
    // Still in time for Awake, since a component on an inactive object has not woken yet.
    r->tag = "x";
    EXPECT_TRUE(gEvents.empty());
    go->SetActive(true);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"x.Awake", "x.OnEnable"}));
    gEvents.clear();
    Frame();
    EXPECT_EQ(gEvents.front(), "x.Start");
}

TEST_F(Lifecycle, DestroyTimingAndHandles) {
    auto* a = Make("a");
    auto* b = Make("b");
    auto* c = Make("c");
    // The raw pointers dangle once their objects die, so all later checks go through these
    // handles, which then compare equal to nullptr.
    Ref<GameObject> ra = a->gameObject();
    Ref<Recorder> rb = b;
    Ref<GameObject> rc = c->gameObject();
    Ref<Recorder> rcComp = c;

    Destroy(a->gameObject());
    EXPECT_NE(ra, nullptr) << "still there until the end of the frame";
    Frame();
    EXPECT_EQ(ra, nullptr);

    // Takes effect at once, without a frame. Given a component, it leaves the object, so "b" can
    // still be found.
    DestroyImmediate(b);  // a component only
    EXPECT_EQ(rb, nullptr);
    EXPECT_NE(GameObject::Find("b"), nullptr);

    Destroy(c->gameObject(), 0.1f);
    for (int i = 0; i < 4; ++i) Frame();  // asked at t = 0.02, due at 0.12; now t = 0.10
    EXPECT_NE(rc, nullptr);
    Frame();
    EXPECT_EQ(rc, nullptr);
    EXPECT_EQ(rcComp, nullptr) << "components go with their object";
}

TEST_F(Lifecycle, DestroyTakesChildrenAndSlotsAreReused) {
    auto* p = Make("p");
    auto* c = Make("c", p->transform());
    Ref<Recorder> rc = c;
    DestroyImmediate(p->gameObject());
    EXPECT_EQ(rc, nullptr);
    EXPECT_EQ(Runtime::Get().objectCount(), 0u);
    // A new object may take the freed slot; the old handle must not see it.
    auto* n = Make("n");
    // A handle tells objects apart by more than their slot; if it looked at the slot alone, it
    // could now find the new Recorder.
    EXPECT_EQ(rc, nullptr);
    EXPECT_NE(Ref<Recorder>(n), nullptr);
}

TEST_F(Lifecycle, InstantiateRemapsInternalReferences) {
    auto* outsider = GameObject::Create("outsider");
    auto* root = GameObject::Create("root");
    auto* child = GameObject::Create("child", root->transform());
    child->transform()->SetLocalPosition({1, 2, 3});
    auto* grand = GameObject::Create("grand", child->transform());
    auto* l = root->AddComponent<Linker>();
    auto* lc = child->AddComponent<Linker>();
    l->target = grand;
    l->peer = lc;
    l->outside = outsider->transform();
    // One entry inside the copied tree and one outside it, so that a list has to be remapped entry
    // by entry.
    l->list = {child->transform(), outsider->transform()};
    l->number = 7;
    root->SetLayer(9);

    GameObject* copy = Instantiate(root, Vec3(10, 0, 0), QuatIdentity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "root(Clone)");
    EXPECT_EQ(copy->layer(), 9);
    auto* cl = copy->GetComponent<Linker>();
    ASSERT_NE(cl, nullptr);
    // The copy keeps the shape of the tree, so the cloned child and grandchild are reached by the
    // same child indices as in the original.
    Transform* copyChild = copy->transform()->GetChild(0);
    EXPECT_EQ(cl->number, 7);
    EXPECT_EQ(cl->target.Get(), copyChild->GetChild(0)->gameObject());
    EXPECT_EQ(cl->peer.Get(), copyChild->gameObject()->GetComponent<Linker>());
    EXPECT_EQ(cl->outside.Get(), outsider->transform()) << "outside references keep their target";
    ASSERT_EQ(cl->list.size(), 2u);
    EXPECT_EQ(cl->list[0].Get(), copyChild);
    EXPECT_EQ(cl->list[1].Get(), outsider->transform());
    // The root is placed at (10, 0, 0) without rotation and the child keeps its local (1, 2, 3),
    // which makes (11, 2, 3) in the world.
    EXPECT_NEAR(glm::distance(copyChild->position(), Vec3(11, 2, 3)), 0.0f, 1e-5f);
}

TEST_F(Lifecycle, DontDestroyOnLoadSurvivesSceneChange) {
    int loaded = 0;
    SceneManager::Register("A", [] { GameObject::Create("inA"); });
    SceneManager::Register("B", [] { GameObject::Create("inB"); });
    ASSERT_TRUE(SceneManager::LoadSceneNow("A"));
    // Added after scene A has loaded, so the callback should run once, for B.
    int cb = SceneManager::AddSceneLoaded([&](Scene& s) {
        ++loaded;
        EXPECT_EQ(s.name, "B");
    });
    auto* keeper = Make("keeper");
    // Keeper is made while A is the current scene and would otherwise go with it, as "inA" does.
    DontDestroyOnLoad(keeper->gameObject());
    Ref<GameObject> inA = GameObject::Find("inA");
    ASSERT_NE(inA, nullptr);
    SceneManager::LoadScene("B");
    EXPECT_NE(inA, nullptr) << "the change waits for the end of the frame";
    Frame();
    EXPECT_EQ(inA, nullptr);
    EXPECT_NE(GameObject::Find("inB"), nullptr);
    EXPECT_NE(GameObject::Find("keeper"), nullptr);
    EXPECT_EQ(loaded, 1);
    // The callback holds a reference to the local counter and must not stay registered after the
    // test returns.
    SceneManager::RemoveSceneLoaded(cb);
}

TEST_F(Lifecycle, StaticSlotReadsEmptyAfterDeath) {
    // Outlives the test and the runtime's shutdown, as a singleton slot would. A raw pointer here
    // would be left dangling.
    static Ref<Recorder> slot;
    slot = Make("single");
    EXPECT_NE(slot, nullptr);
    DestroyImmediate(slot->gameObject());
    EXPECT_EQ(slot, nullptr);
}

namespace {
// Makes a child under its own dying object, as an effect spawned on destruction might.
class SpawnsOnDestroy final : public Component {
    RIGSMITH_COMPONENT(SpawnsOnDestroy)
public:
    // Parents the new object to a transform that is itself being destroyed, so the teardown gains
    // a child while it is running.
    void OnDestroy() override {
        auto* fx = GameObject::Create("fx", transform());
        fx->AddComponent<Recorder>()->tag = "fx";
    }
};
}  // namespace

TEST_F(Lifecycle, ObjectsMadeInsideADyingTreeAreFreedWithIt) {
    auto* go = GameObject::Create("dying");
    go->AddComponent<SpawnsOnDestroy>();
    Frame();
    // Taken after a frame, as the measure for the end: the update list must not have grown by the
    // Recorder added during the teardown.
    const size_t listed = Runtime::Get().updateListSize();
    DestroyImmediate(go);
    EXPECT_EQ(GameObject::Find("fx"), nullptr);
    EXPECT_EQ(Runtime::Get().objectCount(), 0u);
    gEvents.clear();
    Frame();  // would call into freed components if they were still listed
    EXPECT_TRUE(gEvents.empty());
    EXPECT_LE(Runtime::Get().updateListSize(), listed);
}

TEST_F(Lifecycle, AComponentAddedToAnOlderObjectDuringConstructionWakesWhenItEnds) {
    // Made before the scope opens, so what delays the waking is the open scope and not the age of
    // the object.
    auto* older = GameObject::Create("older");
    {
        Runtime::ConstructionScope scope;
        older->AddComponent<Recorder>()->tag = "late";
        EXPECT_TRUE(gEvents.empty());
    }
    // The scope ended with the block above, and that alone woke the component; no frame has run.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
}
