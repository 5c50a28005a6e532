// What a server answer must look like before the game uses it.
#include <gtest/gtest.h>

#include <string>

#include "game/services/ServerScript.h"
#include "game/services/WebService.h"

using namespace game;

// Calls the helper functions that stand between a server answer and the game directly, with inputs
// to accept and inputs to refuse. They turn answer text into numbers and identifiers, read a
// picture's size, compare an acknowledgement, and build addresses, delays and form requests. No
// game is launched and no server runs, and the tests share no state, so their order does not
// matter.
TEST(AnswerChecks, WholeNumbers) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // 2147483647 is the largest 32-bit int and is taken; one more must be refused, not wrapped
    // around.
    const Case cases[] = {{"7", true, 7},      {"0", true, 0},     {"-3", true, -3},         {"2147483647", true, 2147483647},
                          {"2147483648", false, 0}, {"7.5", false, 0}, {"seven", false, 0}, {"", false, 0},
                          {" 7", false, 0},    {"7\n", false, 0},  {"+7", false, 0},         {"0x10", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No case expects -99, so a number written before the refusal would be noticed.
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
    // Length counts apart from the characters: 256 letters, allowed one by one, are too many
    // together.
    EXPECT_FALSE(IsPackageId(std::string(256, 'a')));
}

TEST(AnswerChecks, PngSizeFromHeaderOnly) {
    // The signature and an IHDR header claiming 40000 x 3, with nothing after it.
    std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x9c\x40\0\0\0\x03", 24);
    int w = 0, h = 0;
    ASSERT_TRUE(PngSize(header, w, h));
    EXPECT_EQ(w, 40000);
    EXPECT_EQ(h, 3);
    // The height ends at byte 24, so this cut loses its last byte.
    EXPECT_FALSE(PngSize(header.substr(0, 23), w, h));
    // These 36 bytes are long enough, so the refusal has to come from the signature.
    EXPECT_FALSE(PngSize("GIF89a" + std::string(30, '\0'), w, h));
}

TEST(AnswerChecks, AddressesAndBackoff) {
    EXPECT_EQ(JoinUrl("https://h:1/", "/myAds/x.php"), "https://h:1/myAds/x.php");
    EXPECT_EQ(JoinUrl("https://h", "a"), "https://h/a");
    EXPECT_EQ(JoinUrl("", "/a"), "");
    // Indexed by failures so far: 0 and 1 both give 5 s, then the delay doubles up to 160 at 6; at
    // 7 it would be 320 and is held at 300.
    const float expected[] = {5, 5, 10, 20, 40, 80, 160, 300, 300};
    for (int failures = 0; failures < 9; ++failures) EXPECT_EQ(ProbeBackoff(failures), expected[failures]) << failures;
    EXPECT_EQ(ProbeBackoff(1000), 300);
    const std::string today = TodayText();
    // Has to hold before the characters at 2 and 5 are read.
    ASSERT_EQ(today.size(), 8u);
    EXPECT_EQ(today[2], '.');
    EXPECT_EQ(today[5], '.');
}

TEST(AnswerChecks, AcknowledgementIsTheExactWord) {
    struct Case {
        bool ok;
        const char* body;
        bool taken;
    };
    const Case cases[] = {{true, "instReg", true},    {true, "InstReg", false}, {true, "instReg\n", false},
                          {true, "instRe", false},    {true, "", false},        {false, "instReg", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body) + (c.ok ? " ok" : " failed"));
        engine::WebResponse answer;
        answer.ok = c.ok;
        answer.body = c.body;
        EXPECT_EQ(Answered(answer, "instReg"), c.taken);
    }
}

TEST(AnswerChecks, FormPostToAScript) {
    const engine::WebRequest r = FormPost("https://h:1/", "/myScripts/x.php", {{"command", "a b"}, {"n", "1"}}, 2.5f, 64);
    EXPECT_EQ(r.method, engine::WebRequest::Method::PostForm);
    EXPECT_EQ(r.url, "https://h:1/myScripts/x.php");
    ASSERT_EQ(r.form.size(), 2u);
    EXPECT_EQ(r.form[0], (std::pair<std::string, std::string>{"command", "a b"}));
    EXPECT_EQ(r.form[1], (std::pair<std::string, std::string>{"n", "1"}));
    EXPECT_EQ(r.timeout, 2.5f);
    EXPECT_EQ(r.maxBytes, 64u);
    EXPECT_TRUE(r.logFailure);
    EXPECT_EQ(FormPost("", "/x.php", {}, 1, 1).url, "") << "no server, nothing is sent";
}
