// Fuzz target of the preference store. The first byte chooses what the rest is:
//   even: the bytes of the store file itself (a damaged or hand-edited file): opening never crashes, and the store
//         then takes and keeps a value;
//   odd:  entries (key, kind, value) written to a store, committed, closed and opened again: every value reads
//         back as written, whatever bytes its key and text hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <variant>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"

using engine::PlayerPrefs;

namespace {
// Each run commits with full syncs: on a memory file system (/dev/shm) those cost nothing, and the runs are many
// times faster than on a disk. The store reads and writes the same either way.
const std::string& StoreFile() {
    static const std::string file = [] {
        const char* dir = std::getenv("RIGSMITH_FUZZ_TMP");
        std::string d = dir && *dir ? dir : (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        return d + "/rigsmith_fuzz_prefs_" + std::to_string(getpid()) + ".sqlite";
    }();
    return file;
}
void RemoveStore() {
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".corrupt"}) std::remove((StoreFile() + suffix).c_str());
}
// A field of up to 255 bytes, its length first.
std::string Field(const uint8_t*& p, const uint8_t* end) {
    if (p >= end) return {};
    size_t n = *p++;
    n = std::min<size_t>(n, static_cast<size_t>(end - p));
    std::string s(reinterpret_cast<const char*>(p), n);
    p += n;
    return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::SetQuiet(true), true);
    (void)quiet;
    if (size == 0) return 0;
    RemoveStore();
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    if ((data[0] & 1) == 0) {
        std::ofstream(StoreFile(), std::ios::binary).write(reinterpret_cast<const char*>(p), end - p);
        if (PlayerPrefs::Open(StoreFile())) {
            PlayerPrefs::GetString("language");
            PlayerPrefs::GetInt("coins");
            PlayerPrefs::SetInt("fuzz_probe", 7);
            if (!PlayerPrefs::Save()) __builtin_trap();
            PlayerPrefs::Close();
            if (!PlayerPrefs::Open(StoreFile()) || PlayerPrefs::GetInt("fuzz_probe") != 7) __builtin_trap();
        }
        PlayerPrefs::Close();
        RemoveStore();
        return 0;
    }
    using Value = std::variant<int, float, std::string>;
    std::map<std::string, Value> written;
    if (!PlayerPrefs::Open(StoreFile())) return 0;
    while (p < end) {
        const uint8_t kind = *p++ % 3;
        std::string key = Field(p, end);
        if (kind == 0) {
            int v = 0;
            const size_t n = std::min<size_t>(sizeof v, static_cast<size_t>(end - p));
            std::memcpy(&v, p, n);
            p += n;
            PlayerPrefs::SetInt(key, v);
            written[key] = v;
        } else if (kind == 1) {
            float v = 0;
            const size_t n = std::min<size_t>(sizeof v, static_cast<size_t>(end - p));
            std::memcpy(&v, p, n);
            p += n;
            if (v != v) v = 0;  // NaN never equals itself; its bits are not the point here
            PlayerPrefs::SetFloat(key, v);
            written[key] = v;
        } else {
            std::string v = Field(p, end);
            PlayerPrefs::SetString(key, v);
            written[key] = v;
        }
    }
    if (!PlayerPrefs::Save()) __builtin_trap();
    PlayerPrefs::Close();
    if (!PlayerPrefs::Open(StoreFile())) __builtin_trap();
    for (const auto& [key, value] : written) {
        if (const int* i = std::get_if<int>(&value)) {
            if (PlayerPrefs::GetInt(key, *i ^ 1) != *i) __builtin_trap();
        } else if (const float* f = std::get_if<float>(&value)) {
            if (PlayerPrefs::GetFloat(key, *f == 0 ? 1.0f : -*f) != *f) __builtin_trap();
        } else if (PlayerPrefs::GetString(key, std::get<std::string>(value) + "x") != std::get<std::string>(value)) {
            __builtin_trap();
        }
    }
    PlayerPrefs::Close();
    RemoveStore();
    return 0;
}
