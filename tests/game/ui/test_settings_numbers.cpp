// How the settings panel writes and rounds slider values.
#include <gtest/gtest.h>

#include "game/ui/UIgame.h"

namespace {

// The sum 0.1f + 0.2f is a float slightly above 0.3; at seven digits it reads 0.3000000 and the
// trailing zeros go, leaving "0.3". 1234567 uses all seven digits.
TEST(SettingsNumbers, ValuesShowWithUpToSevenDigitsAndNoTrailingZeros) {
    const std::pair<float, const char*> cases[] = {{2.0f, "2"},       {0.12f, "0.12"},       {35.0f, "35"},
                                                   {0.0f, "0"},       {1.25f, "1.25"},       {0.1f + 0.2f, "0.3"},
                                                   {-0.5f, "-0.5"},   {1234567.0f, "1234567"}, {10.0f, "10"}};
    for (auto [v, text] : cases) EXPECT_EQ(game::UIgame::NumberText(v), text) << v;
}

// 0.125, 0.375 and 0.625 are exact in binary, so they are true ties: 12.5 hundredths go to 12,
// 37.5 to 38.
TEST(SettingsNumbers, ContinuousSlidersRoundToTwoDecimalsWithHalvesToEven) {
    const std::pair<float, float> cases[] = {{0.125f, 0.12f}, {0.375f, 0.38f}, {1.234f, 1.23f},
                                             {1.999f, 2.0f},  {0.0f, 0.0f},    {0.625f, 0.62f}};
    for (auto [v, rounded] : cases) EXPECT_EQ(game::UIgame::RoundSliderValue(v), rounded) << v;
}

}  // namespace
