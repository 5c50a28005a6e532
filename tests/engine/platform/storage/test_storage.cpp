#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "engine/app/App.h"
#include "engine/app/EngineSetup.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PlayerPrefs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
struct Storage : ::testing::Test {
    std::string dir;
    std::string prefsFile;
    LogCapture log;
    void SetUp() override {
        Runtime::Get().Shutdown();
        Time::Reset();
        Log::SetQuiet(true);
        dir = DataFolder::UseTemporary();
        ASSERT_FALSE(dir.empty());
        prefsFile = DataFolder::Combine(PlayerPrefs::kFileName);
        log.Clear();
    }
    void TearDown() override {
        PlayerPrefs::Close();
        AtomicFile::SetStageHook(nullptr);
        Runtime::Get().Shutdown();
        fs::remove_all(dir);
        Log::SetQuiet(false);
    }
};

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Reads the store with a connection of its own, as the next run of the game would.
std::string IntegrityCheck(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "cannot open";
    std::string result = "no answer";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

bool ReadLine(int fd, long& value) {
    std::string s;
    char c;
    while (true) {
        ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) return false;
        if (c == '\n') break;
        s += c;
    }
    value = std::stol(s);
    return true;
}
}  // namespace

TEST_F(Storage, AbsentEntriesReadAsDefaultsAndEachKindKeepsItsValue) {
    ASSERT_TRUE(PlayerPrefs::Open(prefsFile));
    EXPECT_EQ(PlayerPrefs::GetInt("plCoins"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("plCoins", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("volumeAudio"), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetString("instDate"), "");
    EXPECT_FALSE(PlayerPrefs::HasKey("plCoins"));

    const float denormal = std::numeric_limits<float>::denorm_min();
    PlayerPrefs::SetInt("max", std::numeric_limits<int>::max());
    PlayerPrefs::SetInt("min", std::numeric_limits<int>::min());
    PlayerPrefs::SetFloat("volumeMusic", 0.35f);
    PlayerPrefs::SetFloat("negZero", -0.0f);
    PlayerPrefs::SetFloat("tiny", denormal);
    PlayerPrefs::SetFloat("nan", std::nanf("0x123"));
    PlayerPrefs::SetFloat("inf", -INFINITY);
    PlayerPrefs::SetString("instDate", "23.12.25");
    PlayerPrefs::SetString("text", std::string("Жук\0машина", 18));
    PlayerPrefs::SetString("", "empty key");
    PlayerPrefs::SetInt("kind", 5);
    PlayerPrefs::SetString("kind", "now a text");  // a later write of another kind replaces the entry

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in memory" : "after reopening");
        EXPECT_EQ(PlayerPrefs::GetInt("max"), std::numeric_limits<int>::max());
        EXPECT_EQ(PlayerPrefs::GetInt("min"), std::numeric_limits<int>::min());
        EXPECT_EQ(PlayerPrefs::GetFloat("volumeMusic"), 0.35f);
        EXPECT_EQ(Bits(PlayerPrefs::GetFloat("negZero")), Bits(-0.0f));
        EXPECT_EQ(Bits(PlayerPrefs::GetFloat("tiny")), Bits(denormal));
        EXPECT_EQ(Bits(PlayerPrefs::GetFloat("nan")), Bits(std::nanf("0x123")));
        EXPECT_EQ(PlayerPrefs::GetFloat("inf"), -INFINITY);
        EXPECT_EQ(PlayerPrefs::GetString("instDate"), "23.12.25");
        EXPECT_EQ(PlayerPrefs::GetString("text"), std::string("Жук\0машина", 18));
        EXPECT_EQ(PlayerPrefs::GetString(""), "empty key");
        EXPECT_EQ(PlayerPrefs::GetString("kind"), "now a text");
        // Read as another kind: the default, as for an absent entry.
        EXPECT_EQ(PlayerPrefs::GetInt("kind", -1), -1);
        EXPECT_EQ(PlayerPrefs::GetFloat("max", 2.5f), 2.5f);
        EXPECT_EQ(PlayerPrefs::GetString("max", "d"), "d");
        EXPECT_TRUE(PlayerPrefs::HasKey("kind"));
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(prefsFile));
    }

    PlayerPrefs::DeleteKey("max");
    PlayerPrefs::DeleteKey("never-there");
    EXPECT_FALSE(PlayerPrefs::HasKey("max"));
    EXPECT_EQ(PlayerPrefs::GetInt("max", 7), 7);
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(prefsFile));
    EXPECT_FALSE(PlayerPrefs::HasKey("max"));
    EXPECT_TRUE(PlayerPrefs::HasKey("min"));
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("after", 1);
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(prefsFile));
    EXPECT_FALSE(PlayerPrefs::HasKey("min"));
    EXPECT_EQ(PlayerPrefs::GetInt("after"), 1);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(Storage, EachFrameHandsItsWritesToTheDiskAsOneBatch) {
    ASSERT_TRUE(PlayerPrefs::Open(prefsFile));
    for (int i = 0; i <= 50; ++i) PlayerPrefs::SetFloat("volumeAudio", i / 50.0f);  // a dragged slider
    PlayerPrefs::SetInt("plCoins", 125);
    EXPECT_EQ(PlayerPrefs::PendingWrites(), 2u);  // repeated writes of one key are one write
    EXPECT_FALSE(PlayerPrefs::IsSaved());
    Runtime::Get().Frame(1.0f / 60);
    EXPECT_EQ(PlayerPrefs::PendingWrites(), 0u);
    // The disk thread commits without being asked.
    for (int i = 0; i < 5000 && !PlayerPrefs::IsSaved(); ++i) ::usleep(1000);
    ASSERT_TRUE(PlayerPrefs::IsSaved());
    EXPECT_EQ(PlayerPrefs::CommittedBatches(), 1u);

    // Another connection sees the frame's writes while the game keeps running.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(prefsFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key IN ('plCoins', 'volumeAudio') ORDER BY key",
                                 -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 125);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_double(st, 0), 1.0);
    sqlite3_finalize(st);
    sqlite3_close(db);

    // Frames without writes cost nothing; Save waits for the disk.
    Runtime::Get().Frame(1.0f / 60);
    EXPECT_EQ(PlayerPrefs::CommittedBatches(), 1u);
    PlayerPrefs::SetString("dailyDate", "24.12.25");
    EXPECT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(PlayerPrefs::IsSaved());
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(Storage, DamagedStoreIsSetAsideAndAFreshOneStarted) {
    {
        std::ofstream f(prefsFile, std::ios::binary);
        f << std::string(8192, 'x');
    }
    ASSERT_TRUE(PlayerPrefs::Open(prefsFile));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(fs::exists(prefsFile + ".corrupt"));
    EXPECT_FALSE(PlayerPrefs::HasKey("x"));
    PlayerPrefs::SetInt("x", 3);
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(prefsFile));
    EXPECT_EQ(PlayerPrefs::GetInt("x"), 3);

    // A store that cannot be opened at all still answers from memory.
    PlayerPrefs::Close();
    log.Clear();
    EXPECT_FALSE(PlayerPrefs::Open(dir + "/no/such/folder/prefs.sqlite"));
    EXPECT_EQ(log.Count(), 1u);
    PlayerPrefs::SetInt("y", 4);
    EXPECT_EQ(PlayerPrefs::GetInt("y"), 4);
}

// A file whose rows still read but whose free space is damaged (found by fuzzing): it opened, and every save
// after failed. It is set aside at once and the settings it held move to the fresh store.
TEST_F(Storage, AStoreDamagedWhereCommitsWriteKeepsWhatItHeld) {
    fs::copy_file(RIGSMITH_STORAGE_FIXTURES "/free_space_damaged.sqlite", prefsFile, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(PlayerPrefs::Open(prefsFile));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("the 4 settings it still held"));
    EXPECT_TRUE(fs::exists(prefsFile + ".corrupt"));
    EXPECT_EQ(PlayerPrefs::GetInt("coins"), 250);
    EXPECT_EQ(PlayerPrefs::GetString("language"), "RU");
    PlayerPrefs::SetInt("x", 3);
    EXPECT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    EXPECT_EQ(IntegrityCheck(prefsFile), "ok");
    ASSERT_TRUE(PlayerPrefs::Open(prefsFile));
    EXPECT_EQ(PlayerPrefs::GetInt("coins"), 250);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume_music"), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetInt("x"), 3);
}

// A child process writes in a burst, frame after frame, and reports each time the disk thread finished a
// commit; it is killed at an arbitrary moment. Every value reported committed must be in the store, the
// entries of one frame must have landed together, and the store must be whole.
TEST_F(Storage, KilledInTheMiddleOfABurstLosesNothingCommitted) {
    std::mt19937 rng(20251223);
    long next = 0;  // first frame number of the next child
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            if (!PlayerPrefs::Open(prefsFile)) ::_exit(3);
            uint64_t reported = 0;
            for (long frame = next;; ++frame) {
                PlayerPrefs::SetInt("frame", static_cast<int>(frame));
                PlayerPrefs::SetInt("k" + std::to_string(frame), static_cast<int>(frame));
                PlayerPrefs::SetFloat("slider", frame * 0.5f);
                PlayerPrefs::SetString("s" + std::to_string(frame % 7), std::string(200 + frame % 50, 'a' + frame % 26));
                Runtime::Get().Frame(1.0f / 60);  // one batch per frame
                const uint64_t done = PlayerPrefs::CommittedBatches();
                if (done != reported) {
                    reported = done;
                    const std::string line = std::to_string(next + static_cast<long>(done) - 1) + "\n";
                    if (::write(fds[1], line.data(), line.size()) < 0) ::_exit(4);
                }
                ::usleep(100);
            }
        }
        ::close(fds[1]);
        const int killAfter = std::uniform_int_distribution<int>(3, 30)(rng);
        long durable = next - 1, v;
        for (int n = 0; n < killAfter && ReadLine(fds[0], v); ++n) durable = v;
        ::usleep(std::uniform_int_distribution<int>(0, 3000)(rng));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << WEXITSTATUS(status);
        while (ReadLine(fds[0], v)) durable = v;  // commits reported before the kill landed
        ::close(fds[0]);
        ASSERT_GE(durable, next);

        EXPECT_EQ(IntegrityCheck(prefsFile), "ok");
        ASSERT_TRUE(PlayerPrefs::Open(prefsFile));
        const int frame = PlayerPrefs::GetInt("frame", -1);
        EXPECT_GE(frame, durable);
        for (long i = 0; i <= frame; ++i) ASSERT_EQ(PlayerPrefs::GetInt("k" + std::to_string(i), -1), i);
        EXPECT_FALSE(PlayerPrefs::HasKey("k" + std::to_string(frame + 1)));
        EXPECT_EQ(PlayerPrefs::GetFloat("slider"), frame * 0.5f);  // same frame, same commit
        PlayerPrefs::Close();
        next = frame + 1;
    }
}

// A game that quits without closing the store: the writes of the last moment still reach the disk, even
// when they are handed over while the disk thread is busy with the frame before.
TEST_F(Storage, QuittingWithoutCloseKeepsTheLastWrites) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!PlayerPrefs::Open(prefsFile)) ::_exit(3);
            for (int i = 0; i < 2000; ++i) PlayerPrefs::SetString("bulk" + std::to_string(i), std::string(300, 'a' + round));
            Runtime::Get().Frame(1.0f / 60);  // a large batch keeps the disk thread busy
            ::usleep(200);
            PlayerPrefs::SetInt("last", round);
            std::exit(0);  // no Close: the store goes down with the process
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        ASSERT_TRUE(PlayerPrefs::Open(prefsFile));
        EXPECT_EQ(PlayerPrefs::GetInt("last", -1), round);
        EXPECT_EQ(PlayerPrefs::GetString("bulk1999"), std::string(300, 'a' + round));
        PlayerPrefs::Close();
    }
}

// A writer stopped at each point of a write leaves the old file or the new one; the leftover temporary file
// of a dead writer is cleared away later.
TEST_F(Storage, AtomicWriteStoppedAtAnyStageLeavesOldOrNewFile) {
    const std::string path = dir + "/Machines/car.json";
    const std::string oldText = "{\"old\": true}";
    const std::string newText(100000, 'n');
    ASSERT_TRUE(AtomicFile::Write(path, oldText));
    using S = AtomicFile::Stage;
    static S stopAt;
    for (S stage : {S::Created, S::PartWritten, S::Written, S::Flushed, S::Renamed}) {
        SCOPED_TRACE(static_cast<int>(stage));
        stopAt = stage;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFile::SetStageHook([](S s) {
                if (s == stopAt) ::_exit(0);
            });
            AtomicFile::Write(path, newText);
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(AtomicFile::Read(path), stage == S::Renamed ? newText : oldText);
        const int stale = AtomicFile::RemoveStaleTemporaries(dir);
        EXPECT_EQ(stale, stage == S::Renamed ? 0 : 1);
        ASSERT_TRUE(AtomicFile::Write(path, oldText));
    }
    int files = 0;
    for (auto& e : fs::recursive_directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);  // only the machine: no temporary left behind
}

TEST_F(Storage, AtomicWriteKilledAtRandomMomentsNeverTears) {
    const std::string path = dir + "/shot.png";
    const std::string a(1 << 20, 'a'), b(3 << 19, 'b');
    ASSERT_TRUE(AtomicFile::Write(path, a));
    std::mt19937 rng(7);
    for (int round = 0; round < 8; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) AtomicFile::Write(path, i % 2 ? a : b);
        }
        ::usleep(std::uniform_int_distribution<int>(1000, 30000)(rng));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        auto text = AtomicFile::Read(path);
        ASSERT_TRUE(text);
        EXPECT_TRUE(*text == a || *text == b) << "torn file of " << text->size() << " bytes";
    }
    AtomicFile::RemoveStaleTemporaries(dir);
    int files = 0;
    for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(Storage, AtomicWriteThatCannotHappenKeepsTheOldFileAndSaysSo) {
    ASSERT_TRUE(AtomicFile::Write(dir + "/blocker", "x"));
    EXPECT_FALSE(AtomicFile::Write(dir + "/blocker/inside.json", "y"));  // its folder is a file
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("blocker/inside.json"));
    EXPECT_EQ(AtomicFile::Read(dir + "/blocker"), "x");
    EXPECT_TRUE(AtomicFile::IsTemporaryName(".car.json.tmp-123-4"));
    EXPECT_FALSE(AtomicFile::IsTemporaryName("car.json"));
    EXPECT_FALSE(AtomicFile::IsTemporaryName(".car.json.tmp-x-4"));
}

TEST_F(Storage, LayerSetsUpTheDataFolderLogAndStoreFromOptions) {
    // A leftover of a writer that died, from an earlier run.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string nested = dir + "/nested/data";
    fs::create_directories(nested);
    const std::string leftover = nested + "/.car.json.tmp-" + std::to_string(dead) + "-0";
    std::ofstream(leftover) << "half";

    RegisterStorageLayer();
    AppOptions o;
    o.headless = true;
    o.scene = "";
    o.dataDir = nested;
    {
        App app(o);
        ASSERT_TRUE(app.Init());
        EXPECT_EQ(DataFolder::Path(), nested);
        EXPECT_EQ(PlayerPrefs::FilePath(), nested + "/" + PlayerPrefs::kFileName);
        EXPECT_FALSE(fs::exists(leftover));
        PlayerPrefs::SetInt("firstStart", 1);
        Log::Info("Test", "a line for the log file");
    }
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    auto logText = AtomicFile::Read(nested + "/log.txt");
    ASSERT_TRUE(logText);
    EXPECT_NE(logText->find("a line for the log file"), std::string::npos);
    ASSERT_TRUE(PlayerPrefs::Open(nested + "/" + PlayerPrefs::kFileName));
    EXPECT_EQ(PlayerPrefs::GetInt("firstStart"), 1);
}

// A temporary data folder goes with the process that made it, and only with that one: a forked writer that exits
// normally must not take its parent's folder along.
TEST(TemporaryDataFolder, GoesWithTheProcessThatMadeIt) {
    const std::string parents = DataFolder::UseTemporary();
    ASSERT_FALSE(parents.empty());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string own = DataFolder::UseTemporary();
        if (::write(fds[1], own.data(), own.size()) < 0) ::_exit(2);
        std::exit(0);
    }
    ::close(fds[1]);
    char buf[4096];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_GT(n, 0);
    EXPECT_FALSE(std::filesystem::exists(std::string(buf, static_cast<size_t>(n)))) << "the child's own folder went";
    EXPECT_TRUE(std::filesystem::is_directory(parents)) << "the parent's folder stays";
}
