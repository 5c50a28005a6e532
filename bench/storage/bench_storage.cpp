// What a preference write costs the frame that makes it, against a store that commits every write on its own,
// and what an atomic file write costs. The data folder is a fresh temporary one on the system's disk
// (RIGSMITH_BENCH_DIR overrides the parent folder).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PlayerPrefs.h"

namespace {
namespace fs = std::filesystem;
using engine::PlayerPrefs;

std::string Folder() {
    static std::string dir = [] {
        std::string parent = getenv("RIGSMITH_BENCH_DIR") ? getenv("RIGSMITH_BENCH_DIR") : fs::temp_directory_path().string();
        std::string tmpl = parent + "/rigsmith-bench-XXXXXX";
        if (!mkdtemp(tmpl.data())) return std::string(".");
        engine::DataFolder::SetPath(tmpl);
        return tmpl;
    }();
    return dir;
}

struct OpenStore {
    OpenStore() {
        engine::Log::SetQuiet(true);
        PlayerPrefs::Open(Folder() + "/prefs.sqlite");
        for (int i = 0; i < 200; ++i) PlayerPrefs::SetInt("key" + std::to_string(i), i);  // a lived-in store
        PlayerPrefs::Save();
    }
    ~OpenStore() { PlayerPrefs::Close(); }
};

// One write as the game makes it: memory only, committed at the end of the frame.
void BM_PrefsSet(benchmark::State& state) {
    OpenStore store;
    float v = 0;
    for (auto _ : state) PlayerPrefs::SetFloat("volumeAudio", v += 0.001f);
    PlayerPrefs::Save();
}
BENCHMARK(BM_PrefsSet);

// The end-of-frame commit (one durable transaction) after N writes to distinct keys.
void BM_PrefsFrameCommit(benchmark::State& state) {
    OpenStore store;
    const int n = static_cast<int>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < n; ++i) PlayerPrefs::SetInt("key" + std::to_string(i), round);
        PlayerPrefs::Save();
    }
    state.counters["writes_per_frame"] = n;
}
BENCHMARK(BM_PrefsFrameCommit)->Arg(1)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

// A dragged slider: one write every frame, the whole frame timed (empty scene otherwise). The slow frames are
// what the player would feel: the median, the 99th percentile and the worst are reported.
void BM_SliderDragFrame(benchmark::State& state) {
    OpenStore store;
    std::vector<double> frames;
    float v = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        PlayerPrefs::SetFloat("volumeMusic", v += 0.01f);
        engine::Runtime::Get().Frame(1.0f / 60);
        frames.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(frames.begin(), frames.end());
    state.counters["p50_us"] = frames[frames.size() / 2];
    state.counters["p99_us"] = frames[frames.size() * 99 / 100];
    state.counters["worst_us"] = frames.back();
}
BENCHMARK(BM_SliderDragFrame)->Unit(benchmark::kMicrosecond);

// The same frames without a write, for comparison.
void BM_EmptyFrame(benchmark::State& state) {
    OpenStore store;
    for (auto _ : state) engine::Runtime::Get().Frame(1.0f / 60);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

// The naive alternative: each write its own durable transaction (prepared upsert, WAL, synchronous=FULL),
// N writes in a frame.
void BM_CommitEveryWrite(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open((Folder() + "/naive.sqlite").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO prefs(key, kind, value) VALUES(?1, 0, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                       -1, &st, nullptr);
    const int n = static_cast<int>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < n; ++i) {
            const std::string key = "key" + std::to_string(i);
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, round);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.counters["writes_per_frame"] = n;
}
BENCHMARK(BM_CommitEveryWrite)->Arg(1)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_AtomicWrite(benchmark::State& state) {
    const std::string bytes(static_cast<size_t>(state.range(0)), 'm');
    const std::string path = Folder() + "/machine.json";
    for (auto _ : state) engine::AtomicFile::Write(path, bytes);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AtomicWrite)->Arg(4 << 10)->Arg(256 << 10)->Arg(2 << 20)->Unit(benchmark::kMicrosecond);

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        if (Folder() != ".") fs::remove_all(Folder(), ec);
    }
} cleanup;
}  // namespace

BENCHMARK_MAIN();
