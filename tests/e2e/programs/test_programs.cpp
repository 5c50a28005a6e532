// Every program of the project, started as a user would: --help prints its usage and exits 0; an option it does
// not know is refused with a non-zero exit, never a crash; neither leaves anything behind in its folder.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ListedPrograms() {
    std::vector<std::string> out;
    std::ifstream in(RIGSMITH_PROGRAM_LIST);
    for (std::string p; std::getline(in, p);)
        if (!p.empty()) out.push_back(p);
    return out;
}

struct Outcome {
    int exitCode = -1;  // -1: ended by a signal (an abort, a crash) or did not end in time
    std::string output;
};

class Programs : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("rigsmith-programs-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "cwd");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs in an empty folder of its own, headless, so nothing can open a window or stray into the build.
    Outcome Start(const std::string& program, const std::string& args) {
        const fs::path log = dir_ / "out.txt";
        const std::string cmd = "cd '" + (dir_ / "cwd").string() +
                                "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" + program + "' " +
                                args + " > '" + log.string() + "' 2>&1";
        const int rc = std::system(cmd.c_str());
        Outcome r;
        // timeout gives 124 when it had to stop the program, 128 + n when the program died of signal n.
        if (WIFEXITED(rc) && WEXITSTATUS(rc) != 124 && WEXITSTATUS(rc) < 128) r.exitCode = WEXITSTATUS(rc);
        std::ifstream in(log);
        std::stringstream ss;
        ss << in.rdbuf();
        r.output = ss.str();
        return r;
    }
    bool FolderEmpty() const { return fs::is_empty(dir_ / "cwd"); }

    fs::path dir_;
};

}  // namespace

TEST_F(Programs, HelpExitsCleanlyWithItsUsage) {
    for (const std::string& p : ListedPrograms()) {
        SCOPED_TRACE(p);
        const Outcome r = Start(p, "--help");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_FALSE(r.output.empty()) << "--help says how to use the program";
        EXPECT_TRUE(FolderEmpty()) << "--help writes nothing";
    }
}

TEST_F(Programs, AnUnknownOptionIsRefusedWithoutACrash) {
    for (const std::string& p : ListedPrograms()) {
        SCOPED_TRACE(p);
        const Outcome r = Start(p, "--no-such-option");
        EXPECT_GT(r.exitCode, 0) << r.output;
        EXPECT_TRUE(FolderEmpty()) << "a refused option writes nothing";
    }
}

// The list above is every program the build makes: anything else in the programs' folder but the tests would
// go unchecked.
TEST_F(Programs, EveryProgramOfTheBuildIsListed) {
    const std::vector<std::string> listed = ListedPrograms();
    ASSERT_FALSE(listed.empty());
    std::set<std::string> names;
    for (const std::string& p : listed) names.insert(fs::path(p).filename().string());
    const fs::path bin = fs::path(listed.front()).parent_path();  // the game comes first
    for (const auto& e : fs::directory_iterator(bin)) {
        const std::string name = e.path().filename().string();
        // Fuzz targets speak the fuzzer's own options and are run by their own tests.
        if (!e.is_regular_file() || name.rfind("test_", 0) == 0 || name.rfind("fuzz_", 0) == 0) continue;
        if ((fs::status(e.path()).permissions() & fs::perms::owner_exec) == fs::perms::none) continue;
        EXPECT_TRUE(names.count(name)) << name << " is a program of the build that this test does not start";
    }
}
