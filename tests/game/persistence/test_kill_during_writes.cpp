// A child process saves machines and commits progress and preferences over and over and is killed at random
// moments. After every kill each machine file is the old or the new one (never torn, never missing), the list
// shows every machine, the store passes its integrity check and holds every value it had reported committed.
// RIGSMITH_KILLS sets the number of kills (scripts/kill.sh runs a thousand).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/persistence/MachineFile.h"
#include "game/persistence/SaveLoadData.h"

using namespace engine;
using namespace game;
namespace fs = std::filesystem;

namespace {
const char* const kMachines[] = {"Car", "Tower_2", "rig_3"};

// The machine of one generation; its size changes from one generation to the next, so a torn or mixed file
// cannot pass for either.
SaveArrVehicle MachineOf(long generation, int which) {
    SaveArrVehicle m;
    const int blocks = 1 + static_cast<int>((generation * 7 + which) % 40);
    m.totalBlock = blocks;
    for (int i = 0; i < blocks; ++i) {
        m.nameBlock.push_back(i == 0 ? "Cabin" : "Small_wooden_block");
        m.pos.emplace_back(static_cast<float>(i) * 0.5f, static_cast<float>(generation % 1000), static_cast<float>(which));
        m.rotX.push_back(0);
        m.rotY.push_back(0);
        m.rotZ.push_back(0);
        m.rotW.push_back(1);
    }
    return m;
}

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
        if (::read(fd, &c, 1) <= 0) return false;
        if (c == '\n') break;
        s += c;
    }
    value = std::stol(s);
    return true;
}

// One generation: every machine saved, then progress, coins and a preference committed together.
bool WriteGeneration(long g) {
    for (int w = 0; w < 3; ++w)
        if (!SaveLoadData::SaveArrData(MachineOf(g, w), kMachines[w])) return false;
    PlayerPrefs::SetInt("progress", static_cast<int>(g));
    PlayerPrefs::SetInt("coins", static_cast<int>(g * 10));
    PlayerPrefs::SetInt("done_" + std::to_string(g % 500), static_cast<int>(g));
    PlayerPrefs::SetFloat("volume_music", static_cast<float>(g % 100) / 100.0f);
    return PlayerPrefs::Save();
}
}  // namespace

TEST(KillDuringWrites, EveryMachineIsOldOrNewAndTheStoreHoldsEveryCommit) {
    Log::SetQuiet(true);
    const std::string dir = DataFolder::UseTemporary();
    const std::string store = dir + "/" + PlayerPrefs::kFileName;
    const char* env = std::getenv("RIGSMITH_KILLS");
    const int kills = env ? std::max(1, std::atoi(env)) : 30;
    ASSERT_TRUE(PlayerPrefs::Open(store));
    ASSERT_TRUE(WriteGeneration(0));
    PlayerPrefs::Close();  // never fork with the store open

    std::mt19937 rng(20261224);
    long committed = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill) + ", last commit " + std::to_string(committed));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const long first = committed + 1;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            if (!PlayerPrefs::Open(store)) ::_exit(3);
            for (long g = first;; ++g) {
                if (!WriteGeneration(g)) ::_exit(4);
                const std::string line = std::to_string(g) + "\n";
                if (::write(fds[1], line.data(), line.size()) < 0) ::_exit(5);
            }
        }
        ::close(fds[1]);
        // Most kills land while a generation is under way: after a few commits, at a moment within one.
        const int waitFor = std::uniform_int_distribution<int>(0, 3)(rng);
        long v = 0;
        for (int n = 0; n < waitFor && ReadLine(fds[0], v); ++n) committed = v;
        ::usleep(std::uniform_int_distribution<int>(0, 15000)(rng));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
        while (ReadLine(fds[0], v)) committed = v;
        ::close(fds[0]);

        for (int w = 0; w < 3; ++w) {
            std::string error;
            const auto m = SaveLoadData::LoadArrData(kMachines[w], &error);
            ASSERT_TRUE(m) << kMachines[w] << ": " << error;
            EXPECT_TRUE(*m == MachineOf(committed, w) || *m == MachineOf(committed + 1, w))
                << kMachines[w] << " is neither generation " << committed << " nor the next";
        }
        auto names = SaveLoadData::ListMachines();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Car", "Tower_2", "rig_3"}));

        ASSERT_EQ(IntegrityCheck(store), "ok");
        ASSERT_TRUE(PlayerPrefs::Open(store));
        const long progress = PlayerPrefs::GetInt("progress", -1);
        EXPECT_TRUE(progress == committed || progress == committed + 1) << "progress " << progress;
        EXPECT_EQ(PlayerPrefs::GetInt("coins", -1), progress * 10);  // the same commit
        for (long g = std::max(0L, progress - 499); g <= progress; ++g)
            ASSERT_EQ(PlayerPrefs::GetInt("done_" + std::to_string(g % 500), -1), g);
        PlayerPrefs::Close();
        committed = progress;
    }
    // Temporaries of the killed writers are cleared on the next start.
    AtomicFile::RemoveStaleTemporaries(dir);
    int files = 0;
    for (auto& e : fs::directory_iterator(SaveLoadData::GetDirectory())) files += e.is_regular_file();
    EXPECT_EQ(files, 3);
    std::cout << "[ kills    ] " << kills << " kills, " << committed << " generations committed\n";
    Log::SetQuiet(false);
}
