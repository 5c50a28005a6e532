/*
 * Checks input scripts, which are text with one JSON object per line. The parsing tests hand text
 * straight to ScriptPlayer::Parse and look at the events and problem messages it returns, without
 * running a frame. The player test takes the whole path: it writes a script to disk, loads it,
 * runs frames and reads through Input what arrived in each. It ends with paths that cannot be
 * loaded.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "engine/app/ScriptPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"

using namespace engine;
using Kind = ScriptEvent::Kind;

namespace {

// Nine event lines give ten events, because a tap becomes a press and a release. The result is
// ordered by frame, not by place in the file.
TEST(ScriptParse, ReadsEveryKindAndOrdersByFrame) {
    const char* text = R"(
// a comment, then events; the wheel line comes first in the file but plays later
{"frame":50,"wheel":-2}
{"frame":30,"pointer":"down","x":400,"y":300}
{"frame":31,"pointer":"move","x":420.5,"y":301}
{"pointer":"up","button":1}
{"frame":40,"key":"W","state":"down"}
{"frame":40,"key":"space","state":"tap"}
{"frame":45,"touch":"down","id":1,"x":10,"y":20}
{"text":"abc"}
# hash comments too
{"frame":0,"key":"Escape","state":"up"}
)";
    std::vector<std::string> problems;
    auto ev = ScriptPlayer::Parse(text, &problems);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    ASSERT_EQ(ev.size(), 10u);
    // frame 0 plays in the first frame
    EXPECT_EQ(ev[0].frame, 1u);
    EXPECT_EQ(ev[0].kind, Kind::Key);
    EXPECT_EQ(ev[0].key, static_cast<int>(KeyCode::Escape));
    EXPECT_FALSE(ev[0].keyDown);

    EXPECT_EQ(ev[1].frame, 30u);
    EXPECT_EQ(ev[1].kind, Kind::Pointer);
    EXPECT_EQ(ev[1].pointerAction, PointerAction::Down);
    EXPECT_EQ(ev[1].position, Vec2(400, 300));
    EXPECT_EQ(ev[2].position, Vec2(420.5f, 301));
    // no frame: the frame of the line before; no position: keep the pointer where it is
    EXPECT_EQ(ev[3].frame, 31u);
    EXPECT_EQ(ev[3].button, 1);
    EXPECT_FALSE(ev[3].hasPosition);

    // W and Space share frame 40 and keep the order they have in the file.
    EXPECT_EQ(ev[4].key, static_cast<int>(KeyCode::W));
    EXPECT_EQ(ev[5].key, static_cast<int>(KeyCode::Space));
    EXPECT_TRUE(ev[5].keyDown);
    // The tap at frame 40 is released one frame later, and that release is sorted in ahead of the
    // events of frame 45.
    EXPECT_EQ(ev[6].frame, 41u);  // the tap's release
    EXPECT_FALSE(ev[6].keyDown);

    EXPECT_EQ(ev[7].kind, Kind::Touch);
    EXPECT_EQ(ev[7].fingerId, 1);
    EXPECT_EQ(ev[8].kind, Kind::Text);
    EXPECT_EQ(ev[8].frame, 45u);
    EXPECT_EQ(ev[8].text, "abc");
    EXPECT_EQ(ev[9].kind, Kind::Wheel);
    EXPECT_FLOAT_EQ(ev[9].wheel, -2.0f);
    EXPECT_EQ(ev[9].line, 3);
}

TEST(ScriptParse, BadLinesAreReportedWithTheirNumberAndSkipped) {
    // The two huge ids are 2^32 + 1 and 2^32, which cut to 32 bits become 1 and 0. The range
    // therefore has to be checked before the number is narrowed.
    const char* lines[] = {
        "{\"frame\":1,\"pointer\":\"press\",\"x\":1,\"y\":1}",  // unknown action
        "{\"frame\":1,\"pointer\":\"move\"}",                    // move without position
        "{\"frame\":1,\"pointer\":\"down\",\"x\":1}",            // half a position
        "{\"frame\":-3,\"wheel\":1}",                            // negative frame
        "{\"frame\":1.5,\"wheel\":1}",                           // fractional frame
        "{\"frame\":1,\"key\":\"Jump\",\"state\":\"down\"}",     // unknown key
        "{\"frame\":1,\"key\":\"W\"}",                           // no state
        "{\"frame\":1,\"touch\":\"down\",\"x\":1,\"y\":1}",      // no finger id
        "{\"frame\":1,\"wheel\":\"up\"}",                        // wheel not a number
        "{\"frame\":1,\"wheel\":1,\"text\":\"a\"}",              // two kinds in one line
        "{\"frame\":1}",                                         // no kind
        "[1,2,3]",                                               // not an object
        "{\"frame\":1,\"pointer\":\"down\",\"button\":4294967297}",  // wraps to button 1 when cast
        "{\"frame\":1,\"touch\":\"down\",\"id\":4294967296}",       // wraps to finger 0
        "{\"frame\":1,\"pointer\":\"move\",\"x\":1e300,\"y\":1}",  // beyond a float
        "{\"frame\":1,\"wheel\":-1e300}",                     // beyond a float
        "{\"frame\":1,\"wheel\":",                               // broken JSON
    };
    std::string text;
    for (const char* l : lines) text += std::string(l) + "\n";
    // A good line after all the bad ones, even the broken JSON, shows that parsing goes on.
    text += "{\"frame\":2,\"wheel\":1}\n";
    std::vector<std::string> problems;
    auto ev = ScriptPlayer::Parse(text, &problems);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].frame, 2u);
    ASSERT_EQ(problems.size(), std::size(lines));
    for (size_t i = 0; i < problems.size(); ++i)
        EXPECT_EQ(problems[i].rfind("line " + std::to_string(i + 1) + ":", 0), 0u) << problems[i];
}

TEST(ScriptPlayer, FileEventsReachInputOnTheirFrames) {
    Runtime::Get().Shutdown();
    Time::Reset();
    Input::Reset();
    Input::Install();
    std::string path = ::testing::TempDir() + "input_script.jsonl";
    {
        // The inner scope closes the stream, so the text is written out before Load reads the
        // file.
        std::ofstream f(path);
        f << "{\"frame\":2,\"pointer\":\"down\",\"x\":400,\"y\":300}\n"
             "{\"frame\":3,\"pointer\":\"up\"}\n"
             "{\"frame\":3,\"key\":\"A\",\"state\":\"tap\"}\n"
             "{\"frame\":4,\"touch\":\"down\",\"id\":0,\"x\":5,\"y\":6}\n"
             "{\"frame\":5,\"touch\":\"move\",\"id\":0,\"x\":8,\"y\":10}\n"
             "{\"frame\":5,\"text\":\"hi\"}\n"
             "{\"frame\":6,\"wheel\":1}\n"
             "not json\n";
    }
    ScriptPlayer player;
    LogCapture log;
    // One bad line does not fail the load; it is skipped with a warning and the rest plays.
    ASSERT_TRUE(player.Load(path));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);  // the bad last line
    EXPECT_EQ(player.lastFrame(), 6u);

    // A snapshot of one frame. Edges, text and wheel are gone a frame later, so they are copied
    // while the loop runs and checked afterwards; frame f lands at index f - 1.
    struct Seen {
        bool pointerDown, pointerUp, aDown, aUp;
        Vec2 pointer;
        int touches;
        std::string text;
        float wheel;
    };
    std::vector<Seen> seen;
    for (int f = 1; f <= 6; ++f) {
        Runtime::Get().Frame(1.0f / 60.0f);
        seen.push_back({Input::pointerDown(), Input::pointerUp(), Input::GetKeyDown(KeyCode::A), Input::GetKeyUp(KeyCode::A),
                        Input::pointerPosition(), Input::touchCount(), Input::inputString(), Input::mouseScrollDelta()});
    }
    EXPECT_FALSE(seen[0].pointerDown);
    EXPECT_TRUE(seen[1].pointerDown);
    EXPECT_EQ(seen[1].pointer, Vec2(400, 300));
    EXPECT_TRUE(seen[2].pointerUp);
    EXPECT_EQ(seen[2].pointer, Vec2(400, 300));  // "up" without a position releases where it was
    EXPECT_TRUE(seen[2].aDown);
    // The tap on frame 3 releases in frame 4, which is index 3.
    EXPECT_TRUE(seen[3].aUp);
    EXPECT_TRUE(seen[3].pointerDown);  // the finger takes the idle pointer
    EXPECT_EQ(seen[4].touches, 1);
    // Read after the loop, in frame 6: the finger never lifted, so it still rests where frame 5
    // moved it.
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(8, 10));
    EXPECT_EQ(seen[4].text, "hi");
    EXPECT_FLOAT_EQ(seen[5].wheel, 0.1f);
    EXPECT_EQ(player.remaining(), 0u);
    player.Stop();
    Input::Reset();
    // Removing the file also prepares the next check, which loads the same path as a missing file
    // and expects the log to name it.
    std::remove(path.c_str());

    LogCapture missing;
    ScriptPlayer none;
    EXPECT_FALSE(none.Load(path));
    EXPECT_TRUE(missing.Contains(path));

    // A folder is no script, just like a missing file.
    LogCapture folder;
    // On some platforms a folder opens as a stream and fails only on reading, so a check that the
    // open worked would not be enough.
    const std::string dir = ::testing::TempDir();
    ScriptPlayer fromFolder;
    EXPECT_FALSE(fromFolder.Load(dir));
    EXPECT_TRUE(folder.Contains(dir));
    EXPECT_EQ(fromFolder.remaining(), 0u);
}

}  // namespace
