/*
 * Loads templates, scenes, texts, sprites and material files through Resources and checks the
 * objects, field values and log lines that come out. The fixture gives its tests a fresh world, an
 * empty cache and an empty log, so warning counts start from zero. In the template tests a file
 * becomes a sleeping object tree, Instantiate copies it, and the static record in Probe tells
 * which components woke and with what values. The broken-file tests read the captured log as well,
 * since a fault must be reported and yet leave the rest of the object usable. The palette test
 * near the end stands outside the fixture and reads the real resource folder instead of the
 * fixtures.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/app/App.h"
#include "engine/app/EngineSetup.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/DataFolder.h"
#include "engine/resources/ObjectReader.h"
#include "engine/resources/ObjectWriter.h"
#include "engine/resources/Resources.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
enum class Kind : int32_t { A = 0, B = 1, C = 2 };

// A plain struct, not a component. Its own Reflect lets the reader step inside it, which is why a
// fault there is reported with a longer path such as "Probe.motor.force".
struct Motor {
    float force = 0;
    bool freeSpin = false;
    void Reflect(Reflector& r) { r("force", force)("freeSpin", freeSpin); }
};

// A second component type with a single value. Several broken files carry one with id 3, so
// finding that id proves that loading went on past the fault.
class Marker final : public Component {
    RIGSMITH_COMPONENT(Marker)
public:
    int id = 0;
    void Reflect(Reflector& r) override { r("id", id); }
};

// Carries the kinds of field the reader, the writer and the copying are tested on: plain values,
// containers, a nested struct, references inside and outside the tree, and a shared sprite.
class Probe final : public Component {
    RIGSMITH_COMPONENT(Probe)
public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    Kind kind = Kind::A;
    Vec2 v2{0};
    Vec3 v3{0};
    Vec4 v4{0};
    Quat q{1, 0, 0, 0};
    Color tint;
    std::vector<int> ints;
    std::array<float, 3> arr{};
    std::vector<std::string> names;
    Motor motor;
    Ref<GameObject> target;
    Ref<Transform> point;
    Ref<Probe> other;
    std::vector<Ref<Transform>> points;
    // A reference to a component can carry an index when the object holds several of the type. It
    // counts from 0: "@boxRed:Marker[1]" is the second Marker on boxRed, the one with id 11.
    Ref<Marker> marker;
    // Points at the object that holds this very Probe, so remapping has to cover the root of the
    // copied tree as well as its children.
    Ref<GameObject> self;
    Ref<GameObject> prefab;
    std::shared_ptr<Sprite> icon;

    // What each Awake saw, to prove fields are set before objects wake.
    struct Woken {
        std::string label;
        int count;
    };
    // Shared by all Probes, those in templates and those in copies, and it outlives a test, so
    // SetUp has to clear it. Entries stand in the order of waking.
    static inline std::vector<Woken> woken;
    // Stores the values as they are at this moment. Looking at the fields after loading could not
    // tell whether they were set before or after Awake.
    void Awake() override { woken.push_back({label, count}); }

    // The names given here are the keys in the files and the names quoted in the log, as in
    // "Probe.speed". Renaming one means changing the fixtures and the expected messages too.
    void Reflect(Reflector& r) override {
        r("flag", flag)("count", count)("speed", speed)("label", label)("kind", kind)("v2", v2)("v3", v3)("v4", v4)(
            "q", q)("tint", tint)("ints", ints)("arr", arr)("names", names)("motor", motor)("target", target)(
            "point", point)("other", other)("points", points)("marker", marker)("self", self)("prefab", prefab)(
            "icon", icon);
    }
};

// Absolute distance, strictly below eps. Euler angles are compared with 1e-3 instead of the
// default, because working them back from a rotation adds rounding error. Angles are not wrapped:
// 0 and 360 degrees count as far apart.
bool Near(const Vec3& a, const Vec3& b, float eps = 1e-4f) { return glm::distance(a, b) < eps; }

struct ResourcesTest : ::testing::Test {
    LogCapture log;
    void SetUp() override {
        Runtime::Get().Shutdown();
        Time::Reset();
        // Quiet does not stop the capture: the tests count warnings while this is on. The setting
        // is global, so TearDown turns it back.
        Log::SetQuiet(true);
        // Files name component types as text, so both types are registered before anything is
        // loaded.
        ComponentRegistry::Register<Probe>();
        ComponentRegistry::Register<Marker>();
        // The root is global and some tests move it. Setting it and then clearing the cache keeps
        // a test from getting objects that were loaded from another folder.
        Resources::SetRoot(RIGSMITH_FIXTURES);
        Resources::ClearCache();
        Probe::woken.clear();
        // Comes last, so that lines logged by the steps above do not count toward the test's
        // warnings.
        log.Clear();
    }
    void TearDown() override {
        Runtime::Get().Shutdown();
        Log::SetQuiet(false);
    }
    size_t Warnings() const { return log.Count(LogLevel::Warning); }
};

// The path starts below go and does not include go's own name, as in "pointsConnect/p1". A path
// that leads nowhere gives null, which some tests use to check whether a child exists; go itself
// must not be null.
GameObject* Child(GameObject* go, const std::string& path) {
    Transform* t = go->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}
}  // namespace

TEST_F(ResourcesTest, TemplateWithEveryFieldKindLoadsAsleepAndCopiesWithReferencesRemapped) {
    GameObject* t = Resources::Load("Blocks/Sample");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Warnings(), 0u) << (log.lines().empty() ? "" : log.lines()[0].message);
    EXPECT_EQ(Resources::Load("Blocks/Sample"), t);  // cached
    EXPECT_EQ(Resources::PathOf(t), "Blocks/Sample");
    // A nested child counts as part of a template too, not only the root that Load returns.
    EXPECT_TRUE(Resources::IsTemplate(Child(t, "pointsConnect/p1")));
    // Gives the world a chance to wake things. Without a frame, an empty wake record would say
    // little about the template being held asleep.
    Runtime::Get().Frame(1.0f / 60);
    // Held asleep and out of sight, yet active itself so copies start active.
    EXPECT_TRUE(Probe::woken.empty());
    EXPECT_TRUE(t->activeSelf());
    EXPECT_FALSE(t->activeInHierarchy());
    EXPECT_EQ(GameObject::Find("Sample"), nullptr);
    EXPECT_EQ(GameObject::Find("pointsConnect"), nullptr);

    EXPECT_EQ(t->layer(), 9);
    EXPECT_TRUE(Near(t->transform()->localPosition(), {1, 2, 3}));
    EXPECT_TRUE(Near(t->transform()->localEulerAngles(), {0, 90, 0}, 1e-3f));
    EXPECT_TRUE(Near(t->transform()->localScale(), {2, 2, 2}));
    EXPECT_TRUE(Near(Child(t, "pointsConnect/p1")->transform()->localScale(), {0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(Near(Child(t, "pointsConnect/p0")->transform()->localEulerAngles(), {0, 0, 90}, 1e-3f));
    EXPECT_FALSE(Child(t, "boxRed")->activeSelf());

    auto* p = t->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, 7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->label, "core");
    EXPECT_EQ(p->kind, Kind::C);
    EXPECT_EQ(p->v2, Vec2(1, 2));
    EXPECT_EQ(p->v3, Vec3(1, 2, 3));
    EXPECT_EQ(p->v4, Vec4(1, 2, 3, 4));
    EXPECT_TRUE(Near(EulerAngles(p->q), {0, 0, 90}, 1e-3f));
    // 128 of 255 is about 0.50196. The tolerance of 1e-6 tells it from 0.5, so a colour rounded to
    // one half would fail.
    EXPECT_NEAR(p->tint.g, 128 / 255.0f, 1e-6f);
    EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(p->ints, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(p->arr, (std::array<float, 3>{0.5f, 1.5f, 0.0f}));
    EXPECT_EQ(p->names, (std::vector<std::string>{"x", "y"}));
    EXPECT_FLOAT_EQ(p->motor.force, 40);
    EXPECT_TRUE(p->motor.freeSpin);
    // Compared by address: the reference must lead to the child in this same tree, not to an equal
    // object elsewhere.
    EXPECT_EQ(p->target.Get(), Child(t, "pointsConnect/p1"));
    EXPECT_EQ(p->point.Get(), Child(t, "correctPos")->transform());
    EXPECT_EQ(p->other.Get(), Child(t, "pointsConnect")->GetComponent<Probe>());
    ASSERT_EQ(p->points.size(), 2u);
    EXPECT_EQ(p->points[1].Get(), Child(t, "pointsConnect/p1")->transform());
    ASSERT_NE(p->marker.Get(), nullptr);
    EXPECT_EQ(p->marker->id, 11);  // ":Marker[1]" is the second one
    EXPECT_EQ(p->self.Get(), t);
    EXPECT_EQ(p->prefab.Get(), Resources::Load("Blocks/Plain"));
    ASSERT_NE(p->icon, nullptr);
    EXPECT_EQ(p->icon, Resources::LoadSprite("Sprites/dot"));
    auto markers = t->GetComponents<Marker>();
    // The one Marker on the root is disabled in the file, and GetComponents still returns it.
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_FALSE(markers[0]->enabled());

    GameObject* copy = Instantiate(t);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(GameObject::Find("Sample(Clone)"), copy);
    // Awake ran once per active copied Probe, after the fields were in place.
    ASSERT_EQ(Probe::woken.size(), 2u);
    // The root wakes before its child: the first entry has the root's count of 7, the second the
    // label "points".
    EXPECT_EQ(Probe::woken[0].count, 7);
    EXPECT_EQ(Probe::woken[1].label, "points");
    auto* cp = copy->GetComponent<Probe>();
    EXPECT_EQ(cp->target.Get(), Child(copy, "pointsConnect/p1"));
    EXPECT_EQ(cp->point.Get(), Child(copy, "correctPos")->transform());
    EXPECT_EQ(cp->other.Get(), Child(copy, "pointsConnect")->GetComponent<Probe>());
    EXPECT_EQ(cp->points[0].Get(), Child(copy, "pointsConnect/p0")->transform());
    EXPECT_EQ(cp->marker->id, 11);
    // The id is 11 in the template and in the copy alike. Only the owner shows that the reference
    // has moved to the copied boxRed.
    EXPECT_EQ(cp->marker->gameObject(), Child(copy, "boxRed"));
    EXPECT_EQ(cp->self.Get(), copy);
    EXPECT_EQ(cp->prefab.Get(), Resources::Load("Blocks/Plain"));  // outside the tree: kept
    EXPECT_EQ(cp->icon, p->icon);
    EXPECT_EQ(cp->motor.force, 40);
    EXPECT_EQ(cp->ints, p->ints);
    EXPECT_FALSE(copy->GetComponent<Marker>()->enabled());

    // The held template survives scene changes and a shut-down world reloads it.
    Runtime::Get().ResetScene("Other");
    EXPECT_EQ(Resources::Load("Blocks/Sample"), t);
    Runtime::Get().Shutdown();
    GameObject* again = Resources::Load("Blocks/Sample");
    ASSERT_NE(again, nullptr);
    // Only the contents are checked here. After Shutdown the old pointer t must no longer be used,
    // so there is nothing to compare the new object with.
    EXPECT_EQ(again->GetComponent<Probe>()->count, 7);
}

// References cross the border of the placed template in several ways: the gear's Probe points to
// its own tooth, and the outer Probe points both to that tooth and to the gear's Probe.
TEST_F(ResourcesTest, TemplatePlacedInsideTemplateTakesOverridesAndResolvesPathsThroughIt) {
    GameObject* t = Resources::Load("Blocks/WithGear");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Warnings(), 0u);
    GameObject* gear = Child(t, "axle/Gear");
    ASSERT_NE(gear, nullptr);
    EXPECT_TRUE(Near(gear->transform()->localPosition(), {2, 0, 0}));
    auto* gp = gear->GetComponent<Probe>();
    EXPECT_EQ(gp->count, 9);         // overridden
    EXPECT_EQ(gp->label, "gear");    // from the placed template
    EXPECT_EQ(gp->target.Get(), Child(gear, "tooth"));  // its own reference, into this copy
    // The override has to land on the Probe that came with the placed template. A count of 2 would
    // mean that it was added as a new component.
    EXPECT_EQ(gear->GetComponents<Probe>().size(), 1u);
    auto* outer = t->GetComponent<Probe>();
    EXPECT_EQ(outer->target.Get(), Child(gear, "tooth"));
    EXPECT_EQ(outer->other.Get(), gp);
    Runtime::Get().Frame(1.0f / 60);
    EXPECT_TRUE(Probe::woken.empty());
}

TEST_F(ResourcesTest, WrittenTemplateReadsBackTheSame) {
    GameObject* t = Resources::Load("Blocks/Sample");
    ASSERT_NE(t, nullptr);
    Json written = WriteObject(t);
    GameObject* back;
    {
        Runtime::ConstructionScope scope;
        ObjectReader reader("roundtrip");
        back = reader.ReadTemplate(written, nullptr);
        EXPECT_EQ(reader.faults(), 0);
    }
    ASSERT_NE(back, nullptr);
    // Equal text shows that nothing changed between the two writes, but a field the writer left
    // out would be absent from both. The checks below therefore compare some values with known
    // ones.
    EXPECT_EQ(WriteObject(back).dump(), written.dump());
    auto* bp = back->GetComponent<Probe>();
    EXPECT_EQ(bp->marker->gameObject(), Child(back, "boxRed"));
    EXPECT_EQ(bp->marker->id, 11);
    EXPECT_EQ(bp->prefab.Get(), Resources::Load("Blocks/Plain"));
    EXPECT_EQ(written["components"][0]["marker"], "@boxRed:Marker[1]");
    // A reference inside the tree is written as "@" text with a path. One to another template
    // becomes an object with a "template" key, so the two can be told apart when read back.
    EXPECT_EQ(written["components"][0]["prefab"]["template"], "Blocks/Plain");
    EXPECT_EQ(written["components"][0]["icon"], "Sprites/dot");
}

// Each broken file holds one fault: it logs exactly one line naming the file, the object and the field,
// and everything else in it still loads.
TEST_F(ResourcesTest, BrokenTemplatesLogOneLineAndLoadTheRest) {
    // One broken file and what its log line must contain. The object is given as a path that
    // starts with the template's own name, such as "NestedBad/arm/hand"; detail is a piece of the
    // text that tells the fault, and rest checks what must have loaded all the same.
    struct Case {
        const char* file;
        const char* object;
        const char* field;
        const char* detail;
        std::function<void(GameObject*)> rest;
    };
    // An ASSERT in such a lambda leaves only the lambda, so the loop below still goes on to its
    // remaining checks. This one and countLoaded serve the cases that need no special check.
    auto markerLoaded = [](GameObject* go) {
        ASSERT_NE(go->GetComponent<Marker>(), nullptr);
        EXPECT_EQ(go->GetComponent<Marker>()->id, 3);
    };
    auto countLoaded = [](GameObject* go) {
        ASSERT_NE(go->GetComponent<Probe>(), nullptr);
        EXPECT_EQ(go->GetComponent<Probe>()->count, 3);
    };
    const Case cases[] = {
        {"UnknownType", "UnknownType", "components[0].type", "NoSuchThing", markerLoaded},
        {"UnknownField", "UnknownField", "Marker.colour", "unknown field", markerLoaded},
        {"WrongType", "WrongType", "Probe.speed", "number",
         [](GameObject* go) {
             EXPECT_EQ(go->GetComponent<Probe>()->label, "kept");
             // The refused value leaves the field at its default of 0, while label from the same
             // component is loaded.
             EXPECT_EQ(go->GetComponent<Probe>()->speed, 0.0f);
         }},
        {"Dangling", "Dangling", "Probe.target", "@nowhere/else",
         [&](GameObject* go) {
             countLoaded(go);
             EXPECT_EQ(go->GetComponent<Probe>()->target, nullptr);
         }},
        {"WrongRefType", "WrongRefType", "Probe.other", "type", countLoaded},
        {"NestedBad", "NestedBad/arm/hand", "Probe.motor.force", "number",
         [](GameObject* go) {
             auto* p = Child(go, "arm/hand")->GetComponent<Probe>();
             EXPECT_EQ(p->count, 3);
             // The bad force does not cost the struct its other field: only the single value is
             // dropped.
             EXPECT_TRUE(p->motor.freeSpin);
         }},
        {"BadTransform", "BadTransform", "transform.position", "3 numbers",
         [&](GameObject* go) {
             markerLoaded(go);
             EXPECT_TRUE(Near(go->transform()->localScale(), {3, 3, 3}));
         }},
        {"BadLayer", "BadLayer", "layer", "0 to 31",
         [&](GameObject* go) {
             markerLoaded(go);
             // A layer outside 0 to 31 leaves the object on layer 0.
             EXPECT_EQ(go->layer(), 0);
         }},
        {"UnknownKey", "UnknownKey", "tag", "unknown field", markerLoaded},
        {"MissingTemplate", "MissingTemplate/ghost", "template", "Blocks/Nope",
         [&](GameObject* go) {
             markerLoaded(go);
             EXPECT_NE(Child(go, "real"), nullptr);
             // The child whose template is missing is left out altogether, with no empty object in
             // its place, so only "real" remains.
             EXPECT_EQ(go->transform()->childCount(), 1);
         }},
        {"SelfPlacing", "SelfPlacing/GameObject", "template", "itself",
         [&](GameObject* go) {
             markerLoaded(go);
             // A template that places itself would nest without end, so that child is not made.
             EXPECT_EQ(go->transform()->childCount(), 0);
         }},
        {"BadComponentEntry", "BadComponentEntry", "components[0]", "type", markerLoaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Cleared for each case, so that a count of 1 belongs to this file alone.
        log.Clear();
        GameObject* go = Resources::Load(std::string("Broken/") + c.file);
        ASSERT_NE(go, nullptr);
        ASSERT_EQ(Warnings(), 1u);
        // Takes the first captured line since the clear, so the warning must be the first thing
        // that loading logs.
        const std::string& line = log.lines()[0].message;
        EXPECT_NE(line.find(std::string("Broken/") + c.file + ".json"), std::string::npos) << line;
        EXPECT_NE(line.find(std::string("object \"") + c.object + "\""), std::string::npos) << line;
        EXPECT_NE(line.find(std::string("field \"") + c.field + "\""), std::string::npos) << line;
        EXPECT_NE(line.find(c.detail), std::string::npos) << line;
        c.rest(go);
        // A copy of a degraded template is usable and adds no further lines.
        EXPECT_NE(Instantiate(go), nullptr);
        EXPECT_EQ(Warnings(), 1u);
    }

    // Files that cannot give a template at all: nothing, one line naming the file.
    for (const char* file : {"NotJson", "NotAnObject"}) {
        SCOPED_TRACE(file);
        log.Clear();
        EXPECT_EQ(Resources::Load(std::string("Broken/") + file), nullptr);
        ASSERT_EQ(Warnings(), 1u);
        EXPECT_NE(log.lines()[0].message.find(std::string("Broken/") + file + ".json"), std::string::npos)
            << log.lines()[0].message;
    }
    // The three calls below share this one clear: a missing file, a path leading out of the folder
    // and an empty path add up to three warnings.
    log.Clear();
    EXPECT_EQ(Resources::Load("Blocks/Missing"), nullptr);
    EXPECT_EQ(Resources::Load("../fixtures/Blocks/Plain"), nullptr);  // outside the folder
    EXPECT_EQ(Resources::Load(""), nullptr);
    EXPECT_EQ(Warnings(), 3u);
    EXPECT_TRUE(log.Contains("Blocks/Missing"));
}

TEST_F(ResourcesTest, FoldersListInByteOrderAndLoadAllFollowsIt) {
    // Compared byte by byte: "Level_10" comes before "Level_2" because '1' is 0x31 and '2' is
    // 0x32. "Z" (0x5A) comes before "_" (0x5F), which comes before "a" (0x61), and a name starting
    // with 0xC3 follows all ASCII names.
    const std::vector<std::string> expected = {"B", "Level_10", "Level_2", "Z", "_x", "a", "b", "\xc3\xa9"};
    EXPECT_EQ(Resources::List("Order"), expected);
    EXPECT_EQ(Resources::List("Order/"), expected);
    EXPECT_EQ(Resources::Count("Order"), 8);
    // A folder that does not exist counts as empty and logs nothing, as the warning check at the
    // end shows.
    EXPECT_EQ(Resources::Count("Nothing/Here"), 0);
    std::vector<std::string> loaded;
    // The names come from inside the files: the last object is called "e-acute", unlike the listed
    // name of its file.
    for (GameObject* t : Resources::LoadAll("Order")) loaded.push_back(t->name);
    // "B" is only a text: not a template.
    EXPECT_EQ(loaded, (std::vector<std::string>{"Level_10", "Level_2", "Z", "_x", "a", "b", "e-acute"}));
    EXPECT_EQ(Warnings(), 0u);
}

TEST_F(ResourcesTest, TextsAndFilesByPathWithoutExtension) {
    EXPECT_EQ(Resources::LoadText("Texts/hello"), "hello, resources\n");
    EXPECT_EQ(Resources::LoadText("Texts/hello.txt"), "hello, resources\n");
    EXPECT_EQ(Resources::LoadText("Texts/bom"), "{\"a\": 1}");  // byte-order mark dropped
    EXPECT_EQ(Resources::LoadText("Texts/table"), "<root/>");
    // A missing text gives nullopt without a warning, unlike a missing template or sprite. A
    // caller that needs the text has to report it itself.
    EXPECT_EQ(Resources::LoadText("Texts/none"), std::nullopt);
    EXPECT_EQ(Warnings(), 0u);

    const fs::path root = RIGSMITH_FIXTURES;
    // Paths are compared as fs::path, element by element, so a doubled slash makes no difference.
    // The extensions are tried in the order given: "both" exists as .wav and .ogg, and swapping
    // the list swaps the result.
    EXPECT_EQ(fs::path(Resources::FindFile("Sounds/click", {".wav", ".ogg"})), root / "Sounds/click.ogg");
    EXPECT_EQ(fs::path(Resources::FindFile("Sounds/both", {".wav", ".ogg"})), root / "Sounds/both.wav");
    EXPECT_EQ(fs::path(Resources::FindFile("Sounds/both", {".ogg", ".wav"})), root / "Sounds/both.ogg");
    EXPECT_EQ(Resources::FindFile("Sounds/none", {".wav", ".ogg"}), "");
    EXPECT_EQ(Resources::FindFile("Sounds", {".wav"}), "");  // a folder is not a file
}

TEST_F(ResourcesTest, SpritesDecodeTopRowFirstWithTheirSettings) {
    auto dot = Resources::LoadSprite("Sprites/dot");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->width, 2);
    EXPECT_EQ(dot->height, 3);
    ASSERT_EQ(dot->pixels.size(), 2u * 3u * 4u);
    EXPECT_EQ(dot->GetPixel(0, 0), Color(1, 0, 0, 1));  // top left
    EXPECT_EQ(dot->GetPixel(1, 0), Color(0, 1, 0, 1));
    EXPECT_EQ(dot->GetPixel(0, 1), Color(0, 0, 1, 1));
    // Row 2 of a picture 2 wide, column 1, is pixel 2 * 2 + 1 = 5. Its four bytes start at 20, and
    // alpha is byte 23, the last of the 24.
    EXPECT_EQ(dot->pixels[(2 * 2 + 1) * 4 + 3], 128);  // bottom right alpha
    EXPECT_FLOAT_EQ(dot->pixelsPerUnit, 32);
    EXPECT_EQ(dot->pivot, Vec2(0.25f, 1.0f));
    // The size is in world units, pixels divided by pixelsPerUnit: 2 / 32 = 0.0625 wide and 3 / 32
    // = 0.09375 high.
    EXPECT_EQ(dot->size(), Vec2(2 / 32.0f, 3 / 32.0f));
    EXPECT_EQ(dot->path, "Sprites/dot");
    // A second load gives the same shared object, so sprites can be compared by pointer.
    EXPECT_EQ(Resources::LoadSprite("Sprites/dot"), dot);

    auto plain = Resources::LoadSprite("Sprites/plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->width, 4);
    EXPECT_EQ(plain->pixels[0], 10);
    EXPECT_EQ(plain->pixels[3], 255);  // no alpha in the file: opaque
    EXPECT_FLOAT_EQ(plain->pixelsPerUnit, 100);
    EXPECT_EQ(plain->pivot, Vec2(0.5f, 0.5f));
    EXPECT_NE(plain->id(), dot->id());
    EXPECT_EQ(Warnings(), 0u);

    EXPECT_EQ(Resources::LoadSprite("Sprites/bad"), nullptr);
    EXPECT_EQ(Resources::LoadSprite("Sprites/none"), nullptr);
    EXPECT_EQ(Warnings(), 2u);
    EXPECT_TRUE(log.Contains("Sprites/bad.png"));

    // A picture made at run time has no path; a copied field still shares it.
    auto made = Sprite::Create(1, 1, {1, 2, 3, 4});
    GameObject* go = GameObject::Create("holder");
    go->AddComponent<Probe>()->icon = made;
    EXPECT_EQ(Instantiate(go)->GetComponent<Probe>()->icon, made);
}

TEST_F(ResourcesTest, SceneLoadsByNameWithPlacedTemplatesAndWakesAfterFields) {
    // Must come before LoadSceneNow, which finds scenes by name through the installed loader.
    Resources::InstallSceneLoader();
    ASSERT_TRUE(SceneManager::LoadSceneNow("TestScene"));
    EXPECT_EQ(Warnings(), 0u) << (log.lines().empty() ? "" : log.lines()[0].message);
    Scene& s = Runtime::Get().activeScene();
    EXPECT_EQ(s.name, "TestScene");
    ASSERT_EQ(s.rootCount(), 4);
    GameObject* root = s.roots()[0];
    GameObject* cab = s.roots()[2];
    EXPECT_EQ(root->name, "Root");
    EXPECT_EQ(cab->name, "Cab");
    EXPECT_TRUE(Near(cab->transform()->position(), {4, 0, 0}));
    EXPECT_NE(Child(cab, "extra"), nullptr);
    EXPECT_NE(Child(cab, "axle/Gear/tooth"), nullptr);

    auto* rp = root->GetComponent<Probe>();
    EXPECT_EQ(rp->target.Get(), GameObject::Find("Camera"));
    EXPECT_EQ(rp->point.Get(), Child(root, "Child")->transform());
    EXPECT_EQ(rp->other.Get(), cab->GetComponent<Probe>());
    auto* cp = cab->GetComponent<Probe>();
    EXPECT_EQ(cp->count, 12);  // override of the placed copy
    EXPECT_EQ(cp->label, "outer");
    // The scene gives the placed copy a reference to an object outside it, under Root. The next
    // check covers a reference that came with the template and stays inside the copy.
    EXPECT_EQ(cp->point.Get(), Child(root, "Child")->transform());
    EXPECT_EQ(cp->target.Get(), Child(cab, "axle/Gear/tooth"));  // the template's own, remapped
    ASSERT_NE(cab->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(cab->GetComponent<Marker>()->id, 30);  // added by the scene

    // Awake saw loaded fields; the inactive object and the templates stayed asleep.
    std::vector<std::string> labels;
    // Joins label and count into one string, so a single comparison covers values and waking
    // order: earlier roots first, and the cab before the gear inside it.
    for (auto& w : Probe::woken) labels.push_back(w.label + ":" + std::to_string(w.count));
    EXPECT_EQ(labels, (std::vector<std::string>{"root:1", "outer:12", "gear:9"}));
    EXPECT_EQ(GameObject::Find("Sleeping"), nullptr);
    EXPECT_EQ(GameObject::Find("WithGear"), nullptr);

    EXPECT_FALSE(SceneManager::LoadSceneNow("NoSuchScene"));
    EXPECT_TRUE(log.Contains("Scenes/NoSuchScene.json"));
    // The loader is global and would otherwise stay installed for later tests.
    SceneManager::SetLoader({});
}

TEST_F(ResourcesTest, AppLayerTakesTheFolderFromOptionsAndLoadsTheFirstScene) {
    // Layers are registered before App::Init, which sets the resource folder from the options and
    // loads the first scene.
    RegisterStorageLayer();
    RegisterResourcesLayer();
    AppOptions o;
    o.headless = true;
    o.resourcesDir = RIGSMITH_FIXTURES;
    o.dataDir = DataFolder::UseTemporary();
    o.scene = "TestScene";
    {
        App app(o);
        ASSERT_TRUE(app.Init());
        EXPECT_EQ(fs::path(Resources::Root()), fs::path(RIGSMITH_FIXTURES));
        EXPECT_NE(GameObject::Find("Cab"), nullptr);
        app.Frame();
    }
    // Done after the block above has destroyed the App, so that nothing is still using the folder.
    fs::remove_all(o.dataDir);
    // Without --resources the folder beside the executable is used: the build copies it there.
    EXPECT_EQ(fs::path(Resources::DefaultRoot()).filename(), "resources");
}

// The shared palette the renderer reads by name.
TEST(Materials, PaletteFilesAreWellFormed) {
    // This test has no fixture, so it sets the quiet flag and the root by itself.
    Log::SetQuiet(true);
    Resources::SetRoot(RIGSMITH_RESOURCES);
    const std::vector<std::string> wanted = {"Wood", "DarkWood", "Steel", "DarkSteel", "Brass", "Red",
                                             "Green", "Grey", "Ground", "Grass", "Rock", "Glass"};
    auto names = Resources::List("Materials");
    // The list is a minimum: further materials may exist, and the loop below checks them as well.
    for (const auto& w : wanted) EXPECT_NE(std::find(names.begin(), names.end(), w), names.end()) << w;
    for (const auto& n : names) {
        SCOPED_TRACE(n);
        auto text = Resources::LoadText("Materials/" + n);
        ASSERT_TRUE(text);
        // With exceptions turned off, malformed text gives a discarded value instead of throwing,
        // and is_object() is false for it.
        Json j = Json::parse(*text, nullptr, false);
        ASSERT_TRUE(j.is_object());
        // The keys the renderer's material reader takes: the colour property and an optional texture.
        ASSERT_TRUE(j.contains("_Color"));
        ASSERT_TRUE(j["_Color"].is_array());
        ASSERT_EQ(j["_Color"].size(), 4u);
        for (auto& c : j["_Color"]) {
            ASSERT_TRUE(c.is_number());
            EXPECT_GE(c.get<float>(), 0.0f);
            EXPECT_LE(c.get<float>(), 1.0f);
        }
        const bool seeThrough = j["_Color"][3].get<float>() < 1.0f;
        // The flag must agree with the alpha: an alpha of 0.5 needs "transparent": true, while for
        // an alpha of 1 it may be false or left out, as false is the default here.
        EXPECT_EQ(j.value("transparent", false), seeThrough);
        static const std::set<std::string> kKeys = {"_Color", "_MainTex", "transparent", "unlit", "renderQueue",
                                                    "opacity"};
        // A misspelt key fails here with its name. A new key in the palette files has to be added
        // to kKeys.
        for (auto it = j.begin(); it != j.end(); ++it) EXPECT_TRUE(kKeys.count(it.key())) << it.key();
        if (j.contains("_MainTex")) {
            EXPECT_NE(Resources::LoadSprite(j["_MainTex"].get<std::string>()), nullptr);
        }
    }
    Log::SetQuiet(false);
}

// Files nested far deeper than any content needs: the reader stops at its depth with one line naming the file,
// and a text nested beyond what any file may have is refused before it is parsed.
TEST_F(ResourcesTest, DeepNestingIsCutWithOneLineNamingTheFile) {
    // Built from the leaf outward: each turn wraps the node so far in a new parent, so a depth of
    // 5000 gives 5001 levels without recursion.
    auto chain = [](int depth) {
        Json node = {{"name", "leaf"}};
        for (int i = 0; i < depth; ++i) node = Json{{"name", "n"}, {"children", Json::array({std::move(node)})}};
        return node;
    };
    GameObject* root;
    {
        Runtime::ConstructionScope scope;
        ObjectReader reader("Deep/Chain.json");
        // The Json value goes straight to the reader, with no text to parse, so this half tests
        // the reader's own limit. The thousands of levels cut off count as one fault.
        root = reader.ReadTemplate(chain(5000), nullptr);
        EXPECT_EQ(reader.faults(), 1);
    }
    ASSERT_NE(root, nullptr);
    // Starts at 1 for the root, so a tree cut at 64 levels takes 63 steps down through first
    // children.
    int levels = 1;
    for (Transform* t = root->transform(); t->childCount() > 0; t = t->GetChild(0)) ++levels;
    EXPECT_EQ(levels, ObjectReader::kMaxDepth);
    ASSERT_EQ(Warnings(), 1u);
    EXPECT_TRUE(log.Contains("Deep/Chain.json"));
    EXPECT_TRUE(log.Contains("nested deeper than 64 levels"));
    Destroy(root);

    // From the resource folder: a file nested 3000 levels deep is not loaded at all.
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path dir = fs::path(::testing::TempDir()) / ("rigsmith-res-deep-" + std::to_string(::getpid()));
    fs::create_directories(dir / "Blocks");
    {
        std::ofstream f(dir / "Blocks" / "Deep.json");
        // Written as text so that the closing brackets match and depth is the only trouble. Each
        // level opens an object and an array, so 3000 levels make about 6000 nested brackets.
        for (int i = 0; i < 3000; ++i) f << "{\"name\":\"n\",\"children\":[";
        f << "{\"name\":\"leaf\"}";
        for (int i = 0; i < 3000; ++i) f << "]}";
    }
    Resources::SetRoot(dir.string());
    Resources::ClearCache();
    log.Clear();
    EXPECT_EQ(Resources::Load("Blocks/Deep"), nullptr);
    ASSERT_EQ(Warnings(), 1u);
    EXPECT_TRUE(log.Contains("Blocks/Deep.json"));
    std::error_code ec;
    // The error_code form does not throw, so a failed clean-up does not fail the test.
    fs::remove_all(dir, ec);
}
