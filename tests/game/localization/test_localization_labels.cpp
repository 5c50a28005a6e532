// Relabelling a screen's text labels from the scene's arrays, before and after a change of language.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "game/localization/Localization.h"
#include "game/localization/LocalizationLabels.h"
#include "game/localization/LocalizationText.h"

namespace {

// Fills text labels through ApplyLabels and ApplyLabel, using a small set of fixture texts and
// labels created in code. Runtime, preferences and loaded texts are process-wide, so the fixture
// resets all three on both sides of a test. The test first relabels a row from text_mission, then
// changes the language and relabels one label on its own.
struct LocalizationLabels : ::testing::Test {
    void SetUp() override {
        engine::Runtime::Get().Shutdown();
        engine::PlayerPrefs::DeleteAll();
        game::LocalizationText::Reset();
        engine::Resources::SetRoot(RIGSMITH_L10N_FIXTURES "/good");
    }
    void TearDown() override {
        engine::Runtime::Get().Shutdown();
        engine::PlayerPrefs::DeleteAll();
        game::LocalizationText::Reset();
    }
    static engine::Ref<engine::Text> Label(const std::string& name) {
        auto* t = engine::GameObject::Create(name)->AddComponent<engine::Text>();
        t->text = "unset";
        return t;
    }
};

TEST_F(LocalizationLabels, LabelsFollowTheLanguage) {
    auto* l = engine::GameObject::Create("Localization")->AddComponent<game::Localization>();
    ASSERT_TRUE(l->menu);
    std::vector<engine::Ref<engine::Text>> play = {Label("play"), Label("mission"), Label("gone")};
    engine::Ref<engine::Text> spare = Label("spare");
    play.push_back(spare);
    // The vector keeps its reference to the destroyed object, so ApplyLabels meets a dead entry
    // that still has a text: four labels, three texts, and index 2 is the dead one.
    engine::DestroyImmediate(play[2]->gameObject());

    // Only as many labels as the scene's array has texts; the dead one is skipped.
    std::vector<std::string> texts(l->text_mission.begin(), l->text_mission.begin() + 3);
    game::ApplyLabels(play, texts);
    EXPECT_EQ(play[0]->text, "Play");
    EXPECT_EQ(play[1]->text, "mis_info_mission[EN] No Text defined");
    EXPECT_EQ(spare->text, "unset");

    // The text is read from text_mission again after the change, since the copy in texts still
    // holds the old language.
    l->ChangeLang();
    game::ApplyLabel(play[0], l->text_mission[0]);
    EXPECT_EQ(play[0]->text, "Играть");
}

}  // namespace
