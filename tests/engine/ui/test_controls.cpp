#include <regex>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

using namespace engine;
using uitest::UiTest;

TEST_F(UiTest, SliderClampsRoundsAndReportsEveryChange) {
    auto* slider = MakeImage("Slider", {200, 20}, {0, 0})->gameObject()->AddComponent<Slider>();
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });

    struct Case {
        float min, max;
        bool whole;
        float set, expect;
    } cases[] = {
        {0, 2, false, 0.125f, 0.125f}, {0, 2, false, 5, 2},     {0, 2, false, -1, 0},
        {0, 180, true, 44.6f, 45},     {0, 180, true, 44.5f, 44}, {0, 180, true, 200, 180},
        {-1, 1, false, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        slider->SetWholeNumbers(c.whole);
        slider->SetMinValue(c.min);
        slider->SetMaxValue(c.max);
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.expect) << c.min << ".." << c.max << " set " << c.set;
    }
    // Every change was reported with the stored value, including the code's own writes.
    ASSERT_FALSE(seen.empty());
    EXPECT_FLOAT_EQ(seen.back(), 0.5f);

    seen.clear();
    slider->SetValue(0.5f);  // the same value: nothing to report
    EXPECT_TRUE(seen.empty());
    slider->SetValueWithoutNotify(0.25f);
    EXPECT_TRUE(seen.empty());
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    slider->SetMaxValue(0.1f);  // new limits clamp the value, and that is a change
    EXPECT_EQ(seen, std::vector<float>{0.1f});
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);  // 0.1 rounds to 0
    EXPECT_EQ(seen, (std::vector<float>{0.1f, 0.0f}));

    // The player: a press at three quarters of the track, then a drag to the right end.
    slider->SetWholeNumbers(false);
    slider->SetMinValue(0);
    slider->SetMaxValue(2);
    seen.clear();
    Frame();
    Down({300 + 150, 300});
    EXPECT_NEAR(slider->value(), 1.5f, 1e-4f);
    Move({520, 300});
    Up({520, 300});
    EXPECT_FLOAT_EQ(slider->value(), 2);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(UiTest, SliderMovesItsFillAndHandle) {
    RectTransform* track = MakeRect("Slider", {200, 20}, {0, 0});
    auto* slider = track->gameObject()->AddComponent<Slider>();
    RectTransform* area = MakeRect("Fill Area", {0, 0}, {0, 0}, track->transform());
    area->SetAnchorMin({0, 0});
    area->SetAnchorMax({1, 1});
    RectTransform* fill = MakeRect("Fill", {0, 0}, {0, 0}, area->transform());
    slider->fillRect = fill;
    slider->SetValue(0.25f);
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(fill->GetWorldRect().width, 50, 1e-3f);
    EXPECT_NEAR(fill->GetWorldRect().x, 300, 1e-3f);
}

TEST_F(UiTest, InputFieldFiltersTypedTextAndCanRefuseAChange) {
    RectTransform* box = MakeRect("Name", {300, 40}, {0, 0});
    box->gameObject()->AddComponent<Image>();
    auto* field = box->gameObject()->AddComponent<InputField>();
    RectTransform* textRect = MakeRect("Text", {280, 40}, {0, 0}, box->transform());
    field->textComponent = textRect->gameObject()->AddComponent<Text>();
    field->characterLimit = 8;
    // Per character: no spaces.
    field->onValidateInput = [](const std::string&, int, char32_t c) -> char32_t { return c == ' ' ? 0 : c; };
    // Per change: the machine-name rule; a refused text puts the last good one back.
    std::string lastGood;
    std::vector<std::string> changes;
    field->onValueChanged.AddListener([&](const std::string& t) {
        changes.push_back(t);
        static const std::regex kName("^[a-zA-Z_0-9][a-zA-Z\\d_]*$");
        if (t.empty()) lastGood.clear();
        else if (!std::regex_match(t, kName)) field->SetText(lastGood);
        else lastGood = t;
    });
    Frame();
    EXPECT_FALSE(field->isFocused());
    Input::InjectText("ignored");  // not focused yet
    Frame();
    EXPECT_EQ(field->text(), "");

    Down({400, 300});
    Up({400, 300});
    ASSERT_TRUE(field->isFocused());
    EXPECT_TRUE(Input::textInputActive());
    Input::InjectText("ab c");
    Frame();
    EXPECT_EQ(field->text(), "abc");
    Input::InjectText("-");
    Frame();
    EXPECT_EQ(field->text(), "abc");  // refused, never shown
    EXPECT_EQ(field->textComponent->text, "abc");
    Input::InjectText("\bd_12345678");
    Frame();
    EXPECT_EQ(field->text(), "abd_1234");  // the limit of 8
    EXPECT_EQ(field->caretPosition(), 8);
    // Code writes go through the same rule.
    field->SetText("bad name");
    EXPECT_EQ(field->text(), "abd_1234");
    // A press elsewhere ends the edit.
    Down({50, 50});
    Up({50, 50});
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(Input::textInputActive());
    EXPECT_EQ(changes.front(), "a");
}

TEST_F(UiTest, ScrollViewKeepsVelocityAfterADragAndItsScrollbarFollows) {
    // A 200-wide view over a 1000-wide row of content, its left edge at the view's.
    RectTransform* view = MakeRect("View", {200, 100}, {0, 0});  // x 300..500
    view->gameObject()->AddComponent<Image>();
    view->gameObject()->AddComponent<RectMask2D>();
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    RectTransform* content = MakeRect("Content", {1000, 100}, {0, 0}, view->transform(), {0, 0.5f});
    content->SetPivot({0, 0.5f});
    content->SetAnchoredPosition({0, 0});
    scroll->content = content;
    scroll->vertical = false;
    RectTransform* barRect = MakeRect("Scrollbar", {200, 10}, {0, -60});
    auto* bar = barRect->gameObject()->AddComponent<Scrollbar>();
    RectTransform* handle = MakeRect("Handle", {0, 0}, {0, 0}, barRect->transform());
    bar->handleRect = handle;
    scroll->horizontalScrollbar = bar;
    Frame();
    EXPECT_NEAR(bar->value(), 0, 1e-4f);
    EXPECT_NEAR(bar->size(), 0.2f, 1e-4f);

    // Drag left by 20 px a frame for five frames, then let go.
    Down({450, 300});
    for (int i = 1; i <= 6; ++i) Move({450 - 20.0f * i, 300});
    Up({330, 300});
    float vAtRelease = scroll->velocity().x;
    EXPECT_LT(vAtRelease, -300);  // 20 px a frame is 1200 px/s; it builds up over the drag
    float posAtRelease = content->anchoredPosition().x;
    Frame(30);
    // It kept going left, slowing down.
    EXPECT_LT(content->anchoredPosition().x, posAtRelease - 50);
    EXPECT_GT(scroll->velocity().x, vAtRelease);
    EXPECT_LT(scroll->velocity().x, 0);
    float shown = -content->anchoredPosition().x / 800.0f;
    EXPECT_NEAR(bar->value(), shown, 1e-3f);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), shown, 1e-3f);

    // The scrollbar moves the content: 1 shows the right end, 0 the left.
    bar->SetValue(1);
    Frame();
    EXPECT_NEAR(content->anchoredPosition().x, -800, 1e-2f);
    EXPECT_NEAR(scroll->velocity().x, 0, 1e-4f);
    bar->SetValue(0);
    Frame();
    EXPECT_NEAR(content->anchoredPosition().x, 0, 1e-2f);

    // Dragged past the end, it springs back inside (elastic).
    Down({350, 300});
    for (int i = 1; i <= 5; ++i) Move({350 + 20.0f * i, 300});
    Up({450, 300});
    EXPECT_GT(content->anchoredPosition().x, 0);
    Frame(120);
    EXPECT_NEAR(content->anchoredPosition().x, 0, 0.5f);
}

TEST_F(UiTest, DropdownShowsItsOptionsAndReportsTheChoice) {
    RectTransform* box = MakeRect("Quality", {160, 30}, {0, 100});  // y 385..415
    box->gameObject()->AddComponent<Image>();
    auto* dd = box->gameObject()->AddComponent<Dropdown>();
    dd->captionText = MakeRect("Label", {150, 30}, {0, 0}, box->transform())->gameObject()->AddComponent<Text>();
    dd->AddOptions({"Low", "Medium", "High"});
    std::vector<int> seen;
    dd->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    dd->SetValue(1);
    EXPECT_EQ(dd->captionText->text, "Medium");
    Frame();
    Down({400, 400});
    Up({400, 400});
    ASSERT_TRUE(dd->isShown());
    // Item 2 is the third row below the box: 385 - 2.5 * 30.
    Down({400, 385 - 75});
    Up({400, 385 - 75});
    EXPECT_EQ(dd->value(), 2);
    EXPECT_EQ(dd->captionText->text, "High");
    Frame();
    EXPECT_FALSE(dd->isShown());
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}
