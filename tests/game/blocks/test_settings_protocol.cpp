// The settings protocol of functional blocks: what each kind describes to the panel, what it stores, what it
// takes back, the dispatchers used by saving and loading, and the special rules.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "game/blocks/BlockControl.h"
#include "game/blocks/FlyingControl.h"
#include "game/blocks/MechanicalControl.h"
#include "game/blocks/Spring.h"
#include "game/blocks/WeaponryControl.h"
#include "game/construction/PairedEndApi.h"
#include "game/localization/Localization.h"
#include "game/localization/LocalizationText.h"
#include "game/persistence/SaveLoadData.h"

using namespace game;

namespace {

// Fixture for settings that travel from a component to the panel (DescribeSettings), to a stored
// record (GetSaveBlock), and back (SetSettingBlock). No physics world is needed: components are
// created, given fields, and asked. What the tests share is global state, namely the runtime, the
// preferences, the language and the panel sink, so both SetUp and TearDown reset it.
struct Protocol : ::testing::Test {
    void SetUp() override {
        engine::Runtime::Get().Shutdown();
        engine::Time::Reset();
        engine::PlayerPrefs::DeleteAll();
        LocalizationText::Reset();
        // Must be set before labels are compared, because their texts come from the localization
        // resources.
        engine::Resources::SetRoot(RIGSMITH_RESOURCES);
        BlockControl::parametersSink = nullptr;
    }
    void TearDown() override {
        // Cleared before anything else goes: a test's sink captures its local variables by
        // reference, and they no longer exist at this point.
        BlockControl::parametersSink = nullptr;
        engine::Runtime::Get().Shutdown();
        engine::PlayerPrefs::DeleteAll();
        LocalizationText::Reset();
    }
    template <class T>
    static T* Make(const std::function<void(T&)>& setup = {}) {
        // Each call makes its own object, so two blocks from one test share nothing. The setup
        // function runs after the component is added and before the caller sees it.
        auto* go = engine::GameObject::Create("block");
        T* c = go->AddComponent<T>();
        if (setup) setup(*c);
        return c;
    }
};

// What the panel should show: label keys (empty = absent) and slider shapes.
struct SliderSpec {
    // A null key means the kind has no such slider; the other fields are then not looked at.
    const char* key = nullptr;
    float min = 0, max = 0;
    bool whole = false;
};
// One row of the table: how to make the block, and what the panel must be told about it. Null
// label keys stand for elements that must be absent.
struct DescSpec {
    const char* name;
    // A factory rather than a component, so the block is created when its row is tested and not
    // while the table is being built.
    std::function<BlockControl*()> make;
    bool controlSet;
    const char* in1;
    const char* in2;
    const char* t1;
    const char* t2;
    const char* t3;
    SliderSpec s1, s2, s3;
};

// Checks both directions: a null key demands that the label is absent, and a key demands the text
// EditBlockLabel gives for it, so the check does not depend on the language in force.
void ExpectLabel(const ParamLabel& got, const char* key, const char* what) {
    if (!key) {
        EXPECT_FALSE(got.has_value()) << what << " should be absent";
    } else {
        // Guards the dereference below. Inside a helper an ASSERT leaves only the helper, so the
        // calling test goes on with its other checks.
        ASSERT_TRUE(got.has_value()) << what << " should be labelled " << key;
        EXPECT_EQ(*got, EditBlockLabel(key)) << what;
    }
}

// For an absent slider the label, the limits, the value and the whole-number flag must all be
// empty or zero, so no leftover of another kind reaches the panel. For a present one the limits
// and the flag are compared; its value is left to other tests.
void ExpectSlider(const ParamLabel& name, bool whole, const SliderLimits& lim, float value, const SliderSpec& s,
                  const char* what) {
    ExpectLabel(name, s.key, what);
    if (!s.key) {
        EXPECT_FALSE(lim.has_value()) << what;
        EXPECT_EQ(value, 0.0f) << what;
        EXPECT_FALSE(whole) << what;
        return;
    }
    // An ASSERT, since the next lines index into the optional limits.
    ASSERT_TRUE(lim.has_value()) << what;
    EXPECT_FLOAT_EQ((*lim)[0], s.min) << what;
    EXPECT_FLOAT_EQ((*lim)[1], s.max) << what;
    EXPECT_EQ(whole, s.whole) << what;
}

// Returns a factory that creates a block with component T and sets one member of it, given as a
// pointer to member. This way the same helper serves the three component classes, whose kind
// fields have different names and types.
template <class T, class K>
std::function<BlockControl*()> Kind(K T::*field, K value) {
    return [field, value]() -> BlockControl* {
        auto* go = engine::GameObject::Create("block");
        T* c = go->AddComponent<T>();
        c->*field = value;
        return c;
    };
}

}  // namespace

TEST_F(Protocol, EveryKindDescribesExactlyItsElements) {
    using W = WeaponryControl;
    using M = MechanicalControl;
    using F = FlyingControl;
    // The columns are name, factory, control set, two inputs, three toggles and three sliders. The
    // Crossbow row, for example, has one input, no toggles, a first slider from 0.25 to 4 and a
    // second from 0.25 to 2.
    const std::vector<DescSpec> table = {
        {"Circular", Kind<W>(&W::typeWeaponry, TypeWeaponry::Circular), false, nullptr, nullptr, nullptr, nullptr,
         nullptr, {"text_speed", 0, 2}, {}, {}},
        {"Drill", Kind<W>(&W::typeWeaponry, TypeWeaponry::Drill), true, "text_forward", "text_back",
         "text_automatically", "text_on_off", "text_autobracke", {"text_speed", 0, 2}, {}, {}},
        {"Cannon", Kind<W>(&W::typeWeaponry, TypeWeaponry::Cannon), true, "text_shot", nullptr, nullptr, nullptr,
         nullptr, {"text_power", 0.1f, 2}, {}, {}},
        {"Crossbow", Kind<W>(&W::typeWeaponry, TypeWeaponry::Crossbow), true, "text_shot", nullptr, nullptr,
         nullptr, nullptr, {"text_fire_rate", 0.25f, 4}, {"text_power", 0.25f, 2}, {}},
        {"Flame", Kind<W>(&W::typeWeaponry, TypeWeaponry::Flame), true, "text_set_fire", nullptr, "text_on_off",
         nullptr, nullptr, {"text_range", 0.2f, 1.25f}, {}, {}},
        {"Rocket", Kind<W>(&W::typeWeaponry, TypeWeaponry::Rocket), true, "text_launch", nullptr, nullptr, nullptr,
         nullptr, {"text_flight_time", 0.5f, 10}, {"text_thrust", 0.5f, 1.5f}, {"text_explosion_power", 0, 1.5f}},
        {"Grenade", Kind<W>(&W::typeWeaponry, TypeWeaponry::Grenade), true, "text_undermine", nullptr, nullptr,
         nullptr, nullptr, {}, {}, {}},
        {"Spinning", Kind<M>(&M::typeMechanical, TypeMechanical::Spinning), false, nullptr, nullptr, "text_reverse",
         nullptr, nullptr, {"text_speed", 0, 2}, {}, {}},
        {"Suspension", Kind<M>(&M::typeMechanical, TypeMechanical::Suspension), false, nullptr, nullptr, nullptr,
         nullptr, nullptr, {"text_spring", 0.5f, 3}, {}, {}},
        {"Slider", Kind<M>(&M::typeMechanical, TypeMechanical::Slider), false, nullptr, nullptr, nullptr, nullptr,
         nullptr, {}, {}, {}},
        {"Piston", Kind<M>(&M::typeMechanical, TypeMechanical::Piston), true, "text_to_uncover", nullptr,
         "text_on_off", nullptr, nullptr, {"text_speed", 0.1f, 2}, {}, {}},
        {"Decoupler", Kind<M>(&M::typeMechanical, TypeMechanical::Decoupler), true, "text_disconnect", nullptr,
         nullptr, nullptr, nullptr, {}, {}, {}},
        {"Grabber", Kind<M>(&M::typeMechanical, TypeMechanical::Grabber), true, "text_let_go", nullptr,
         "text_automatic_capture", nullptr, nullptr, {}, {}, {}},
        {"Spring", Kind<M>(&M::typeMechanical, TypeMechanical::Spring), true, "text_shrink", nullptr, "text_on_off",
         nullptr, nullptr, {"text_compression", 0.3f, 10}, {}, {}},
        {"Flying", Kind<F>(&F::typeFlying, TypeFlying::Flying), true, "text_rotate", nullptr, "text_automatically",
         "text_reverse", "text_on_off", {"text_flight_speed", 0, 1.25f}, {}, {}},
        {"Propeller", Kind<F>(&F::typeFlying, TypeFlying::Propeller), false, nullptr, nullptr, nullptr, nullptr,
         nullptr, {}, {}, {}},
        {"Wing", Kind<F>(&F::typeFlying, TypeFlying::Wing), false, nullptr, nullptr, nullptr, nullptr, nullptr, {},
         {}, {}},
        {"Balast", Kind<F>(&F::typeFlying, TypeFlying::Balast), false, nullptr, nullptr, nullptr, nullptr, nullptr,
         {"text_mass", 0.2f, 2}, {}, {}},
        {"Balloon", Kind<F>(&F::typeFlying, TypeFlying::Balloon), false, nullptr, nullptr, nullptr, nullptr,
         nullptr, {"text_climb", 0.2f, 1.5f}, {"text_rope_length", 0, 6}, {}},
    };
    for (const DescSpec& row : table) {
        SCOPED_TRACE(row.name);
        BlockControl* c = row.make();
        const NumParametersInput p = c->DescribeSettings();
        ExpectLabel(p.nameButtonInput_1, row.in1, "input 1");
        ExpectLabel(p.nameButtonInput_2, row.in2, "input 2");
        ExpectLabel(p.nameButtonBool_1, row.t1, "toggle 1");
        ExpectLabel(p.nameButtonBool_2, row.t2, "toggle 2");
        ExpectLabel(p.nameButtonBool_3, row.t3, "toggle 3");
        ExpectSlider(p.slider_1_name, p.slider_1_HoleNumbers, p.slider_1_limits, p.slider_1_value, row.s1, "slider 1");
        ExpectSlider(p.slider_2_name, p.slider_2_HoleNumbers, p.slider_2_limits, p.slider_2_value, row.s2, "slider 2");
        ExpectSlider(p.slider_3_name, p.slider_3_HoleNumbers, p.slider_3_limits, p.slider_3_value, row.s3, "slider 3");
        // Without a control set the numbers must be 0 as well, so an absent element does not carry
        // a stray value.
        if (!row.controlSet) {
            EXPECT_EQ(p.ButtonIdCell, 0);
            EXPECT_EQ(p.ButtonInput_1, 0);
        }
        if (!row.in2) {
            EXPECT_EQ(p.ButtonInput_2, 0);
        }
        // The panel's toggle row needs toggle 1 whenever any toggle is there.
        if (row.t2 || row.t3) {
            EXPECT_TRUE(p.nameButtonBool_1.has_value());
        }
        // Looking at the first of each group is enough: in the table a second input, toggle or
        // slider occurs only together with the first. Slider, Propeller and Wing have none at all
        // and must report false.
        EXPECT_EQ(p.HasAnyLabel(), row.in1 || row.t1 || row.s1.key);
    }
}

// The description passes the fields on as they are, even where they lie outside the slider's
// limits, so opening the panel does not alter a block.
TEST_F(Protocol, DescriptionCarriesCurrentValuesUnclamped) {
    auto* rocket = Make<WeaponryControl>([](WeaponryControl& w) {
        w.typeWeaponry = TypeWeaponry::Rocket;
        w.idControl = IdControl::_3;
        w.btnUse_1 = TypeControl::btnUse_2;
        w.timeAction = 42;  // beyond the slider's 10
    });
    const NumParametersInput p = rocket->DescribeSettings();
    // Control sets are numbered from 0 in the description, so _3 becomes 2, while btnUse_2 becomes
    // 6.
    EXPECT_EQ(p.ButtonIdCell, 2);
    EXPECT_EQ(p.ButtonInput_1, 6);
    EXPECT_FLOAT_EQ(p.slider_1_value, 42);
    // This default also lies outside the thrust slider's 0.5 to 1.5 and still has to arrive
    // unchanged.
    EXPECT_FLOAT_EQ(p.slider_2_value, 250);  // construction default of force
    // The third slider of a rocket is factor, which was not set here and keeps its default.
    EXPECT_FLOAT_EQ(p.slider_3_value, 1);

    auto* rotor = Make<FlyingControl>([](FlyingControl& f) {
        f.typeFlying = TypeFlying::Flying;
        f.autoRotation = true;
        f.modeOn = true;
        f.factor = 0.75f;
    });
    const NumParametersInput r = rotor->DescribeSettings();
    // The toggles come in the order autoRotation, revers, modeOn. Leaving the middle one false
    // makes a swap of neighbours visible.
    EXPECT_TRUE(r.ButtonBool_1);
    EXPECT_FALSE(r.ButtonBool_2);
    EXPECT_TRUE(r.ButtonBool_3);
    EXPECT_FLOAT_EQ(r.slider_1_value, 0.75f);
}

// Pins what a new component holds before a record is applied. EachKindTakesBackOnlyItsFields
// relies on these values to tell an untouched field from a written one.
TEST_F(Protocol, ConstructionDefaults) {
    auto* w = Make<WeaponryControl>();
    EXPECT_EQ(w->factor, 1);
    EXPECT_EQ(w->fireRate, 1);
    EXPECT_EQ(w->timeAction, 10);
    EXPECT_EQ(w->force, 250);
    EXPECT_EQ(w->idControl, IdControl::_1);
    EXPECT_EQ(w->btnUse_1, TypeControl::None);
    EXPECT_FALSE(w->autoBrake);
    EXPECT_EQ(Make<MechanicalControl>()->factor, 1);
    EXPECT_FALSE(Make<MechanicalControl>()->reverse);
    EXPECT_EQ(Make<FlyingControl>()->factor, 1);
    EXPECT_EQ(Make<FlyingControl>()->ropeLength, 0);
}

namespace {
// A component with every setting field set to a value none of its defaults has.
void Fill(WeaponryControl& w) {
    // The enum values show up in the records as numbers: _4 as 3, btnUse_3 as 7 and btnLeft as 3.
    w.idControl = IdControl::_4;
    w.btnUse_1 = TypeControl::btnUse_3;
    w.btnUse_2 = TypeControl::btnLeft;
    // With all toggles true, a false in the stored record means that the kind does not save that
    // toggle.
    w.automatically = w.modeOnOff = w.autoBrake = true;
    w.factor = 1.5f;
    w.fireRate = 3;
    w.timeAction = 4;
    w.force = 0.8f;
}
void Fill(MechanicalControl& m) {
    m.idControl = IdControl::_2;
    // Stored as 5, and btnUse_4 on the next line as 8.
    m.btnUse_1 = TypeControl::btnUse_1;
    m.btnUse_2 = TypeControl::btnUse_4;
    // All three are true, so a record cannot show which of them fed toggle 1; StoredRecordPerKind
    // checks that separately at its end.
    m.reverse = m.modeOnOff = m.autoGrabber = true;
    m.factor = 2.5f;
}
void Fill(FlyingControl& f) {
    f.idControl = IdControl::_3;
    // Flying blocks have a single input, so the second input of their record is expected to be 0.
    f.takeOff = TypeControl::btnUse_2;
    f.autoRotation = f.revers = f.modeOn = true;
    f.factor = 1.1f;
    f.ropeLength = 5;
}
// Arguments in the order of the record's fields: control set, two inputs, three toggles, three
// sliders. The numbers are the stored ones, so a control set of 0 means _1.
SaveLoadBlockSetting Rec(int id, int b1, int b2, bool t1, bool t2, bool t3, float s1, float s2, float s3) {
    return {id, b1, b2, t1, t2, t3, s1, s2, s3};
}
}  // namespace

// Fills a component of each kind with non-default values and compares the whole record it saves. A
// value in a place the kind should leave empty fails just as a missing one does.
TEST_F(Protocol, StoredRecordPerKind) {
    struct Row {
        const char* name;
        std::function<BlockControl*()> make;
        SaveLoadBlockSetting expected;
    };
    auto weapon = [](TypeWeaponry k) {
        return [k]() -> BlockControl* {
            auto* w = engine::GameObject::Create("w")->AddComponent<WeaponryControl>();
            // Fill sets the settings only, and the kind is assigned after it.
            Fill(*w);
            w->typeWeaponry = k;
            return w;
        };
    };
    auto mech = [](TypeMechanical k) {
        return [k]() -> BlockControl* {
            auto* m = engine::GameObject::Create("m")->AddComponent<MechanicalControl>();
            Fill(*m);
            m->typeMechanical = k;
            return m;
        };
    };
    auto fly = [](TypeFlying k) {
        return [k]() -> BlockControl* {
            auto* f = engine::GameObject::Create("f")->AddComponent<FlyingControl>();
            Fill(*f);
            f->typeFlying = k;
            return f;
        };
    };
    // Weapons and mechanical blocks save their control set and both buttons for every kind, even
    // one like Circular whose panel does not show them. Flying blocks do so only for the Flying
    // kind. The slider order also depends on the kind: Crossbow saves fireRate 3 before factor
    // 1.5, and Rocket saves timeAction 4, force 0.8, then factor 1.5.
    const std::vector<Row> table = {
        {"Circular", weapon(TypeWeaponry::Circular), Rec(3, 7, 3, false, false, false, 1.5f, 0, 0)},
        {"Drill", weapon(TypeWeaponry::Drill), Rec(3, 7, 3, true, true, true, 1.5f, 0, 0)},
        {"Cannon", weapon(TypeWeaponry::Cannon), Rec(3, 7, 3, false, false, false, 1.5f, 0, 0)},
        {"Crossbow", weapon(TypeWeaponry::Crossbow), Rec(3, 7, 3, false, false, false, 3, 1.5f, 0)},
        {"Flame", weapon(TypeWeaponry::Flame), Rec(3, 7, 3, true, false, false, 1.5f, 0, 0)},
        {"Rocket", weapon(TypeWeaponry::Rocket), Rec(3, 7, 3, false, false, false, 4, 0.8f, 1.5f)},
        {"Grenade", weapon(TypeWeaponry::Grenade), Rec(3, 7, 3, false, false, false, 0, 0, 0)},
        {"Spinning", mech(TypeMechanical::Spinning), Rec(1, 5, 8, true, false, false, 2.5f, 0, 0)},
        {"Suspension", mech(TypeMechanical::Suspension), Rec(1, 5, 8, true, false, false, 2.5f, 0, 0)},
        {"Slider", mech(TypeMechanical::Slider), Rec(1, 5, 8, true, false, false, 2.5f, 0, 0)},
        {"Piston", mech(TypeMechanical::Piston), Rec(1, 5, 8, true, false, false, 2.5f, 0, 0)},
        {"Decoupler", mech(TypeMechanical::Decoupler), Rec(1, 5, 8, true, false, false, 2.5f, 0, 0)},
        {"Grabber", mech(TypeMechanical::Grabber), Rec(1, 5, 8, true, false, false, 2.5f, 0, 0)},
        {"Spring", mech(TypeMechanical::Spring), Rec(1, 5, 8, true, false, false, 2.5f, 0, 0)},
        {"Flying", fly(TypeFlying::Flying), Rec(2, 6, 0, true, true, true, 1.1f, 0, 0)},
        {"Balast", fly(TypeFlying::Balast), Rec(0, 0, 0, false, false, false, 1.1f, 0, 0)},
        {"Balloon", fly(TypeFlying::Balloon), Rec(0, 0, 0, false, false, false, 1.1f, 5, 0)},
        {"Propeller", fly(TypeFlying::Propeller), Rec(0, 0, 0, false, false, false, 0, 0, 0)},
        {"Wing", fly(TypeFlying::Wing), Rec(0, 0, 0, false, false, false, 0, 0, 0)},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.make()->GetSaveBlock(), row.expected);
    }
    // Which toggle field lands in the record depends on the kind, so check them one at a time.
    auto* spin = engine::GameObject::Create("s")->AddComponent<MechanicalControl>();
    spin->typeMechanical = TypeMechanical::Spinning;
    spin->modeOnOff = true;
    // For Spinning, toggle 1 is reverse, which is still false here; modeOnOff must not show
    // through.
    EXPECT_FALSE(spin->GetSaveBlock().ButtonBool_1);
    auto* grab = engine::GameObject::Create("g")->AddComponent<MechanicalControl>();
    grab->typeMechanical = TypeMechanical::Grabber;
    grab->modeOnOff = true;
    // For the Grabber, toggle 1 is autoGrabber, again not modeOnOff.
    EXPECT_FALSE(grab->GetSaveBlock().ButtonBool_1);
}

// The counterpart of StoredRecordPerKind. A record may hold more than a kind uses, and applying it
// must leave the unused fields at their construction defaults.
TEST_F(Protocol, EachKindTakesBackOnlyItsFields) {
    // A record whose every value differs from the component's, applied to a fresh component of each kind.
    const SaveLoadBlockSetting rec = Rec(2, 4, 3, true, true, true, 0.5f, 0.6f, 0.7f);
    const NumParametersInput in = NumParametersInput::FromStored(rec);
    // Builds a fresh block of the wanted kind and applies the shared record, so nothing carries
    // over from one kind to the next.
    auto applyW = [&](TypeWeaponry k) {
        auto* w = Make<WeaponryControl>([k](WeaponryControl& c) { c.typeWeaponry = k; });
        w->SetSettingBlock(in);
        return w;
    };
    {
        SCOPED_TRACE("Circular takes only factor");
        auto* w = applyW(TypeWeaponry::Circular);
        // Circular saves a control set but does not take one back, so the record's 2 must have no
        // effect.
        EXPECT_EQ(w->idControl, IdControl::_1);
        EXPECT_EQ(w->btnUse_1, TypeControl::None);
        EXPECT_FLOAT_EQ(w->factor, 0.5f);
    }
    {
        SCOPED_TRACE("Drill");
        auto* w = applyW(TypeWeaponry::Drill);
        EXPECT_EQ(w->idControl, IdControl::_3);
        EXPECT_EQ(w->btnUse_1, TypeControl::btnRight);
        EXPECT_EQ(w->btnUse_2, TypeControl::btnLeft);
        // Drill is the one weapon here that uses both inputs and all three toggles.
        EXPECT_TRUE(w->automatically && w->modeOnOff && w->autoBrake);
        EXPECT_FLOAT_EQ(w->factor, 0.5f);
    }
    {
        SCOPED_TRACE("Cannon");
        auto* w = applyW(TypeWeaponry::Cannon);
        EXPECT_EQ(w->idControl, IdControl::_3);
        EXPECT_EQ(w->btnUse_1, TypeControl::btnRight);
        // The record does hold a second input, but a cannon has no use for it and must leave the
        // field at None.
        EXPECT_EQ(w->btnUse_2, TypeControl::None);
        EXPECT_FLOAT_EQ(w->factor, 0.5f);
        EXPECT_FLOAT_EQ(w->fireRate, 1);
    }
    {
        SCOPED_TRACE("Crossbow");
        auto* w = applyW(TypeWeaponry::Crossbow);
        // The first slider is the fire rate and the second is the factor, unlike Cannon, where the
        // first slider is the factor.
        EXPECT_FLOAT_EQ(w->fireRate, 0.5f);
        EXPECT_FLOAT_EQ(w->factor, 0.6f);
        EXPECT_FALSE(w->modeOnOff);
    }
    {
        SCOPED_TRACE("Flame");
        auto* w = applyW(TypeWeaponry::Flame);
        // The same toggle 1 that sets automatically on a Drill sets modeOnOff on a Flame.
        EXPECT_TRUE(w->modeOnOff);
        EXPECT_FALSE(w->automatically);
        EXPECT_FLOAT_EQ(w->factor, 0.5f);
    }
    {
        SCOPED_TRACE("Rocket");
        auto* w = applyW(TypeWeaponry::Rocket);
        // The order is flight time, thrust, explosion power, so factor comes from the third
        // slider.
        EXPECT_FLOAT_EQ(w->timeAction, 0.5f);
        EXPECT_FLOAT_EQ(w->force, 0.6f);
        EXPECT_FLOAT_EQ(w->factor, 0.7f);
    }
    {
        SCOPED_TRACE("Grenade keeps its sliders");
        auto* w = applyW(TypeWeaponry::Grenade);
        EXPECT_EQ(w->idControl, IdControl::_3);
        EXPECT_EQ(w->btnUse_1, TypeControl::btnRight);
        // The record has 0.5 in this place; 1 shows that it was not taken.
        EXPECT_FLOAT_EQ(w->factor, 1);
        EXPECT_FLOAT_EQ(w->timeAction, 10);
    }
    auto applyM = [&](TypeMechanical k) {
        auto* m = Make<MechanicalControl>([k](MechanicalControl& c) { c.typeMechanical = k; });
        m->SetSettingBlock(in);
        return m;
    };
    {
        SCOPED_TRACE("Spinning");
        auto* m = applyM(TypeMechanical::Spinning);
        // Toggle 1 goes to reverse here, to modeOnOff on a Piston and to autoGrabber on a Grabber.
        EXPECT_TRUE(m->reverse);
        EXPECT_FLOAT_EQ(m->factor, 0.5f);
        EXPECT_EQ(m->idControl, IdControl::_1);
    }
    {
        SCOPED_TRACE("Suspension");
        auto* m = applyM(TypeMechanical::Suspension);
        EXPECT_FLOAT_EQ(m->factor, 0.5f);
        // Toggle 1 of the record is true, and a suspension must not pick it up although it saves a
        // toggle itself.
        EXPECT_FALSE(m->modeOnOff);
    }
    {
        SCOPED_TRACE("Slider takes nothing");
        auto* m = applyM(TypeMechanical::Slider);
        EXPECT_FLOAT_EQ(m->factor, 1);
        EXPECT_FALSE(m->modeOnOff);
        EXPECT_EQ(m->idControl, IdControl::_1);
    }
    {
        SCOPED_TRACE("Piston");
        auto* m = applyM(TypeMechanical::Piston);
        EXPECT_EQ(m->idControl, IdControl::_3);
        EXPECT_EQ(m->btnUse_1, TypeControl::btnRight);
        EXPECT_EQ(m->btnUse_2, TypeControl::None);
        EXPECT_TRUE(m->modeOnOff);
        EXPECT_FLOAT_EQ(m->factor, 0.5f);
    }
    {
        SCOPED_TRACE("Decoupler keeps its slider and toggle");
        auto* m = applyM(TypeMechanical::Decoupler);
        EXPECT_EQ(m->idControl, IdControl::_3);
        EXPECT_EQ(m->btnUse_1, TypeControl::btnRight);
        EXPECT_FALSE(m->modeOnOff);
        // The same factor field that a Piston reads from slider 1 stays at its default of 1 here.
        EXPECT_FLOAT_EQ(m->factor, 1);
    }
    {
        SCOPED_TRACE("Grabber");
        auto* m = applyM(TypeMechanical::Grabber);
        EXPECT_TRUE(m->autoGrabber);
        EXPECT_FALSE(m->modeOnOff);
        EXPECT_FLOAT_EQ(m->factor, 1);
    }
    auto applyF = [&](TypeFlying k) {
        auto* f = Make<FlyingControl>([k](FlyingControl& c) { c.typeFlying = k; });
        f->SetSettingBlock(in);
        return f;
    };
    {
        SCOPED_TRACE("Flying");
        auto* f = applyF(TypeFlying::Flying);
        EXPECT_EQ(f->idControl, IdControl::_3);
        EXPECT_EQ(f->takeOff, TypeControl::btnRight);
        EXPECT_TRUE(f->autoRotation && f->revers && f->modeOn);
        EXPECT_FLOAT_EQ(f->factor, 0.5f);
        // The second slider is 0.6 in the record, but only a Balloon reads it as the rope length.
        EXPECT_FLOAT_EQ(f->ropeLength, 0);
    }
    {
        SCOPED_TRACE("Balloon");
        auto* f = applyF(TypeFlying::Balloon);
        EXPECT_FLOAT_EQ(f->factor, 0.5f);
        EXPECT_FLOAT_EQ(f->ropeLength, 0.6f);
        EXPECT_FALSE(f->revers);
    }
    {
        SCOPED_TRACE("Balast");
        auto* f = applyF(TypeFlying::Balast);
        EXPECT_FLOAT_EQ(f->factor, 0.5f);
        EXPECT_FLOAT_EQ(f->ropeLength, 0);
    }
    for (TypeFlying k : {TypeFlying::Propeller, TypeFlying::Wing}) {
        auto* f = applyF(k);
        EXPECT_FLOAT_EQ(f->factor, 1);
        EXPECT_FALSE(f->revers);
        EXPECT_EQ(f->idControl, IdControl::_1);
    }
}

// Neither taking a record nor saving it clamps anything, so a machine with unusual values survives
// a load and a save. 9 and 42 pass through enum fields and must come out as the same numbers.
TEST_F(Protocol, OutOfRangeValuesAreStoredUnchanged) {
    auto* piston = Make<MechanicalControl>([](MechanicalControl& m) { m.typeMechanical = TypeMechanical::Piston; });
    NumParametersInput p;
    p.ButtonIdCell = 9;
    p.ButtonInput_1 = 42;
    p.slider_1_value = -7;  // outside 0.1..2
    piston->SetSettingBlock(p);
    const SaveLoadBlockSetting s = piston->GetSaveBlock();
    EXPECT_EQ(s.ButtonIdCell, 9);
    EXPECT_EQ(s.ButtonInput_1, 42);
    EXPECT_FLOAT_EQ(s.slider_1_value, -7);
}

// The panel hands back the description it was given, with labels and limits filled in, while a
// loaded record has none. Both must lead to the same component.
TEST_F(Protocol, LabelsAndLimitsOfTheRecordAreIgnored) {
    auto* flame = Make<WeaponryControl>([](WeaponryControl& w) { w.typeWeaponry = TypeWeaponry::Flame; });
    NumParametersInput fromPanel = flame->DescribeSettings();
    fromPanel.ButtonBool_1 = true;
    fromPanel.slider_1_value = 0.9f;
    auto* twin = Make<WeaponryControl>([](WeaponryControl& w) { w.typeWeaponry = TypeWeaponry::Flame; });
    flame->SetSettingBlock(fromPanel);
    // The same values through a stored record (names and limits null) give the same component.
    twin->SetSettingBlock(NumParametersInput::FromStored(flame->GetSaveBlock()));
    EXPECT_EQ(twin->GetSaveBlock(), flame->GetSaveBlock());
    EXPECT_TRUE(twin->modeOnOff);
    EXPECT_FLOAT_EQ(twin->factor, 0.9f);
}

// The components are added in the reverse of the lookup order, so each new one must take over from
// the one before: Flying wins over Mechanical, and Mechanical over Weaponry. A null object or one
// without a settings component gives null.
TEST_F(Protocol, LookupOrderPicksTheFirstKind) {
    auto* go = engine::GameObject::Create("mixed");
    auto* weapon = go->AddComponent<WeaponryControl>();
    EXPECT_EQ(BlockControl::Find(go), weapon);
    auto* mech = go->AddComponent<MechanicalControl>();
    EXPECT_EQ(BlockControl::Find(go), mech);
    auto* fly = go->AddComponent<FlyingControl>();
    EXPECT_EQ(BlockControl::Find(go), fly);
    EXPECT_EQ(BlockControl::Find(nullptr), nullptr);
    EXPECT_EQ(BlockControl::Find(engine::GameObject::Create("plain")), nullptr);
}

TEST_F(Protocol, GetSettingBlockHandsTheDescriptionToThePanel) {
    engine::GameObject* seen = nullptr;
    NumParametersInput got;
    // Stands in for the panel and keeps what it receives in local variables. It is cleared further
    // down and again in TearDown, so it is not called after those variables are gone.
    BlockControl::parametersSink = [&](engine::GameObject* go, const NumParametersInput& p) {
        seen = go;
        got = p;
    };
    auto* cannon = Make<WeaponryControl>([](WeaponryControl& w) {
        w.typeWeaponry = TypeWeaponry::Cannon;
        w.btnUse_1 = TypeControl::btnUse_1;
    });
    cannon->GetSettingBlock();
    EXPECT_EQ(seen, cannon->gameObject());
    EXPECT_EQ(got.ButtonInput_1, 5);
    // The sink must get the full description with its labels, not just the stored numbers.
    ASSERT_TRUE(got.nameButtonInput_1.has_value());
    // Without a panel the call is harmless.
    BlockControl::parametersSink = nullptr;
    cannon->GetSettingBlock();
}

// Labels are looked up at the moment of DescribeSettings and not kept in the block, so the same
// drill answers in the new language after a switch.
TEST_F(Protocol, LabelsFollowTheLanguageInForce) {
    auto* loc = engine::GameObject::Create("Localization")->AddComponent<Localization>();
    loc->menu = false;
    loc->SelectLang();
    auto* drill = Make<WeaponryControl>([](WeaponryControl& w) { w.typeWeaponry = TypeWeaponry::Drill; });
    // Copied into a string, because the description it comes from is a temporary.
    const std::string en = *drill->DescribeSettings().nameButtonBool_3;
    EXPECT_EQ(en, LocalizationText::GetText("text_autobracke"));
    // Rules out the placeholder for a missing text, which would otherwise equal GetText on the
    // line above and pass.
    EXPECT_EQ(en.find("No Text"), std::string::npos);
    LocalizationText::SetLanguage("RU");
    // SetLanguage alone is not relied on here; the texts are selected again before the drill is
    // asked.
    loc->SelectLang();
    const std::string ru = *drill->DescribeSettings().nameButtonBool_3;
    EXPECT_NE(ru, en);
    EXPECT_EQ(ru, LocalizationText::GetText("text_autobracke"));
}

TEST_F(Protocol, SecondSpringEndSharesTheFirstEndsSettings) {
    // Makes a spring end with both components a pair needs: Spring, which links the two ends, and
    // MechanicalControl, which holds the settings.
    auto makeEnd = [](const char* name) {
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<Spring>();
        auto* m = go->AddComponent<MechanicalControl>();
        m->typeMechanical = TypeMechanical::Spring;
        return m;
    };
    MechanicalControl* first = makeEnd("first");
    MechanicalControl* second = makeEnd("second");
    Spring* s1 = first->GetComponent<Spring>();
    Spring* s2 = second->GetComponent<Spring>();
    // The editor pairs the ends through the interface it finds them by.
    EXPECT_EQ(FindNamed(first->gameObject(), kSpringEnd), s1);
    // Marks the end that leads the pair. Both links are needed, as the second end has to find the
    // first to read and change its settings.
    s1->SetFirtsPoint(true);
    s1->SetAttachmentPoint(second->transform());
    s2->SetAttachmentPoint(first->transform());
    first->idControl = IdControl::_2;
    first->btnUse_1 = TypeControl::btnUse_4;
    first->modeOnOff = true;
    first->factor = 7;

    // Selecting the second end shows the first end's values.
    const NumParametersInput shown = second->DescribeSettings();
    // _2 is stored as 1 and btnUse_4 as 8: these are the first end's values, since the second
    // still has its own defaults.
    EXPECT_EQ(shown.ButtonIdCell, 1);
    EXPECT_EQ(shown.ButtonInput_1, 8);
    EXPECT_TRUE(shown.ButtonBool_1);
    EXPECT_FLOAT_EQ(shown.slider_1_value, 7);

    // Editing the second end changes both.
    NumParametersInput edit = shown;
    edit.ButtonInput_1 = 3;
    edit.slider_1_value = 0.5f;
    // The change goes through the second end and has to reach the first, which is checked first
    // below.
    second->SetSettingBlock(edit);
    EXPECT_EQ(first->btnUse_1, TypeControl::btnLeft);
    EXPECT_FLOAT_EQ(first->factor, 0.5f);
    EXPECT_EQ(second->btnUse_1, TypeControl::btnLeft);

    // Editing the first end leaves the second as it was until it is selected.
    NumParametersInput onFirst = first->DescribeSettings();
    onFirst.slider_1_value = 3;
    first->SetSettingBlock(onFirst);
    // Read before DescribeSettings is called on the second end, because selecting it is what
    // brings the new value across.
    EXPECT_FLOAT_EQ(second->factor, 0.5f);
    EXPECT_FLOAT_EQ(second->DescribeSettings().slider_1_value, 3);

    // An unpaired end is on its own.
    MechanicalControl* lone = makeEnd("lone");
    lone->factor = 9;
    EXPECT_FLOAT_EQ(lone->DescribeSettings().slider_1_value, 9);
}

// Saving and loading through the dispatchers, as the save/load panel does it.
TEST_F(Protocol, DispatchersSaveAndLoadAMachine) {
    auto* flyGo = engine::GameObject::Create("rotor");
    auto* rotor = flyGo->AddComponent<FlyingControl>();
    rotor->typeFlying = TypeFlying::Flying;
    rotor->revers = true;
    rotor->takeOff = TypeControl::btnUse_1;
    auto* gunGo = engine::GameObject::Create("cannon");
    auto* gun = gunGo->AddComponent<WeaponryControl>();
    gun->typeWeaponry = TypeWeaponry::Cannon;
    gun->btnUse_1 = TypeControl::btnUse_2;
    gun->factor = 1.75f;
    auto* plain = engine::GameObject::Create("plain");

    // The plain object comes first on purpose: if it were not skipped, the entries after it would
    // shift by one.
    std::vector<engine::Transform*> blocks = {plain->transform(), flyGo->transform(), gunGo->transform()};
    std::vector<bool> reverse;
    std::vector<SaveLoadBlockSetting> settings;
    for (engine::Transform* b : blocks) {
        // With true as second argument the call asks whether the block has settings at all; with
        // false, on the next line, it returns the reverse flag itself.
        if (!SaveLoadData::GetReverceBlock(b, true)) continue;
        reverse.push_back(SaveLoadData::GetReverceBlock(b, false));
        settings.push_back(SaveLoadData::GetSettingBlock(b));
    }
    ASSERT_EQ(reverse.size(), 2u);
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_TRUE(reverse[0]);
    EXPECT_FALSE(reverse[1]);  // weapons have no reverse flag
    // Blocks without a settings component, and a null transform, give an empty record instead of
    // failing.
    EXPECT_EQ(SaveLoadData::GetSettingBlock(plain->transform()), SaveLoadBlockSetting{});
    EXPECT_EQ(SaveLoadData::GetSettingBlock(nullptr), SaveLoadBlockSetting{});

    // Through the file's JSON form and back onto fresh blocks.
    std::vector<SaveLoadBlockSetting> read;
    // Dumped to text and parsed again, so that number formatting is part of the test and not just
    // the JSON tree in memory.
    for (auto& s : settings) read.push_back(SaveLoadBlockSetting::FromJson(nlohmann::json::parse(s.ToJson().dump())));
    EXPECT_EQ(read, settings);

    auto* flyCopy = engine::GameObject::Create("rotor2")->AddComponent<FlyingControl>();
    auto* gunCopy = engine::GameObject::Create("cannon2")->AddComponent<WeaponryControl>();
    // The record does not contain the kind, so it has to be set before loading, because it decides
    // which fields are read.
    gunCopy->typeWeaponry = TypeWeaponry::Cannon;
    auto* plainCopy = engine::GameObject::Create("plain2");
    // Counts only the blocks that have settings. The filter and the block order must match those
    // used in saving, or a record would go to the wrong block.
    size_t k = 0;
    for (engine::Transform* b : {plainCopy->transform(), flyCopy->transform(), gunCopy->transform()}) {
        if (!SaveLoadData::GetReverceBlock(b, true)) continue;
        // The flag goes first and the record second. StoredToggleDecidesTheSharedReverseField
        // shows why the order matters.
        SaveLoadData::SetReverceBlock(b, reverse[k]);
        SaveLoadData::SetSettingBlock(b, read[k]);
        ++k;
    }
    EXPECT_TRUE(flyCopy->revers);
    EXPECT_EQ(flyCopy->takeOff, TypeControl::btnUse_1);
    EXPECT_EQ(gunCopy->btnUse_1, TypeControl::btnUse_2);
    EXPECT_FLOAT_EQ(gunCopy->factor, 1.75f);
    SaveLoadData::SetSettingBlock(plainCopy->transform(), read[0]);  // no component: nothing happens
    SaveLoadData::SetReverceBlock(gunCopy->transform(), true);       // a weapon is left unchanged
    EXPECT_FALSE(SaveLoadData::GetReverceBlock(gunCopy->transform(), false));
}

TEST_F(Protocol, StoredToggleDecidesTheSharedReverseField) {
    // The rotor's reverse flag is also its toggle 2; loading applies the flag first, then the record.
    auto* rotor = Make<FlyingControl>([](FlyingControl& f) { f.typeFlying = TypeFlying::Flying; });
    SaveLoadData::SetReverceBlock(rotor->transform(), true);
    // Toggle 2 is false in this record and overrides the true set just before. In the opposite
    // order the flag would win.
    SaveLoadData::SetSettingBlock(rotor->transform(), Rec(0, 0, 0, false, false, false, 1, 0, 0));
    EXPECT_FALSE(rotor->revers);
    auto* spin = Make<MechanicalControl>([](MechanicalControl& m) { m.typeMechanical = TypeMechanical::Spinning; });
    SaveLoadData::SetReverceBlock(spin->transform(), false);
    // For Spinning the shared field is toggle 1, tested the other way round: the flag says false,
    // the record says true, and true remains.
    SaveLoadData::SetSettingBlock(spin->transform(), Rec(0, 0, 0, true, false, false, 1, 0, 0));
    EXPECT_TRUE(SaveLoadData::GetReverceBlock(spin->transform(), false));
}

// The written text is compared character by character, so reordering the keys or writing 1.0 as 1
// counts as a change of format.
TEST_F(Protocol, RecordJsonKeepsKeyOrderAndReadsAnyNumber) {
    const SaveLoadBlockSetting s = Rec(0, 1, 2, true, false, false, 1, 0, 0);
    EXPECT_EQ(s.ToJson().dump(),
              "{\"ButtonIdCell\":0,\"ButtonInput_1\":1,\"ButtonInput_2\":2,\"ButtonBool_1\":true,"
              "\"ButtonBool_2\":false,\"ButtonBool_3\":false,\"slider_1_value\":1.0,\"slider_2_value\":0.0,"
              "\"slider_3_value\":0.0}");
    // Reading is more tolerant: the keys may come in another order, 3.0 is accepted as an integer,
    // 1 as a true toggle and 2 as a float. Keys that are not there read as 0 or false.
    const auto r = SaveLoadBlockSetting::FromJson(nlohmann::json::parse(
        R"({"slider_3_value": 35.9, "ButtonInput_1": 3.0, "ButtonBool_2": 1, "slider_1_value": 2})"));
    EXPECT_EQ(r, Rec(0, 3, 0, false, true, false, 2, 0, 35.9f));
}

TEST_F(Protocol, RecordNumbersOutOfRangeReadAsAbsentWithOneLineEach) {
    // Once: 1e10 was cast to int with undefined behaviour, 5000000000 wrapped, 1e300 became an infinite slider.
    engine::LogCapture log;
    // 1e10 and 5000000000 do not fit an int, whose largest value is 2147483647, and 1e300 is
    // beyond a float's limit of about 3.4e38. The two good values among them must still be read.
    const auto r = SaveLoadBlockSetting::FromJson(
        nlohmann::json::parse(R"({"ButtonIdCell": 1e10, "ButtonInput_1": 5000000000, "ButtonInput_2": 2,
                                  "slider_1_value": 1e300, "slider_2_value": -1e300, "slider_3_value": 0.5})"),
        "Machines/probe.json");
    EXPECT_EQ(r, Rec(0, 0, 2, false, false, false, 0, 0, 0.5f));
    // One warning for each of the four bad values, and none for the keys that are simply not in
    // the record.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 4u);
    // Each warning must name both the source given as the second argument and the key, so that a
    // damaged file can be found and repaired.
    for (const char* key : {"ButtonIdCell", "ButtonInput_1", "slider_1_value", "slider_2_value"})
        EXPECT_TRUE(log.Contains(std::string("Machines/probe.json: \"") + key + "\"")) << key;

    // The largest values the fields hold still load, and a clean record logs nothing.
    engine::LogCapture quiet;
    const auto edge = SaveLoadBlockSetting::FromJson(nlohmann::json::parse(
        R"({"ButtonIdCell": 2147483647, "ButtonInput_1": -2147483648, "slider_1_value": 3.4e38})"));
    EXPECT_EQ(edge.ButtonIdCell, 2147483647);
    // Written as a subtraction because 2147483648 is not an int literal, so -2147483648 would have
    // a wider type.
    EXPECT_EQ(edge.ButtonInput_1, -2147483647 - 1);
    EXPECT_FLOAT_EQ(edge.slider_1_value, 3.4e38f);
    EXPECT_EQ(quiet.Count(), 0u);
}
