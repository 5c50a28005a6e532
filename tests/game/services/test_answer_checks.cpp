// What a server answer must look like before the game uses it.
#include <gtest/gtest.h>

#include <string>

#include "game/services/WebService.h"

using namespace game;

TEST(AnswerChecks, WholeNumbers) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {{"7", true, 7},      {"0", true, 0},     {"-3", true, -3},         {"2147483647", true, 2147483647},
                          {"2147483648", false, 0}, {"7.5", false, 0}, {"seven", false, 0}, {"", false, 0},
                          {" 7", false, 0},    {"7\n", false, 0},  {"+7", false, 0},         {"0x10", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int v = -99;
        EXPECT_EQ(ParseWholeNumber(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        } else {
            EXPECT_EQ(v, -99) << "a refused answer leaves the number alone";
        }
    }
}

TEST(AnswerChecks, PackageIdentifiers) {
    for (const char* ok : {"com.maker.game", "Game_2", "a"}) EXPECT_TRUE(IsPackageId(ok)) << ok;
    for (const char* bad : {"", "https://x.example/", "com.maker.game&x=1", "a b", "a/b", "..\\x", "market://x",
                            "com.maker.game\n", "игра", "a;rm"})
        EXPECT_FALSE(IsPackageId(bad)) << bad;
    EXPECT_FALSE(IsPackageId(std::string(256, 'a')));
}

TEST(AnswerChecks, PngSizeFromHeaderOnly) {
    // The signature and an IHDR header claiming 40000 x 3, with nothing after it.
    std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x9c\x40\0\0\0\x03", 24);
    int w = 0, h = 0;
    ASSERT_TRUE(PngSize(header, w, h));
    EXPECT_EQ(w, 40000);
    EXPECT_EQ(h, 3);
    EXPECT_FALSE(PngSize(header.substr(0, 23), w, h));
    EXPECT_FALSE(PngSize("GIF89a" + std::string(30, '\0'), w, h));
}

TEST(AnswerChecks, AddressesAndBackoff) {
    EXPECT_EQ(JoinUrl("https://h:1/", "/myAds/x.php"), "https://h:1/myAds/x.php");
    EXPECT_EQ(JoinUrl("https://h", "a"), "https://h/a");
    EXPECT_EQ(JoinUrl("", "/a"), "");
    const float expected[] = {5, 5, 10, 20, 40, 80, 160, 300, 300};
    for (int failures = 0; failures < 9; ++failures) EXPECT_EQ(ProbeBackoff(failures), expected[failures]) << failures;
    EXPECT_EQ(ProbeBackoff(1000), 300);
    const std::string today = TodayText();
    ASSERT_EQ(today.size(), 8u);
    EXPECT_EQ(today[2], '.');
    EXPECT_EQ(today[5], '.');
}
