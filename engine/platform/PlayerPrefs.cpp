#include "engine/platform/PlayerPrefs.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <unordered_map>
#include <variant>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {
namespace {

enum Kind { kInt = 0, kFloat = 1, kString = 2 };
using Value = std::variant<int, float, std::string>;

class Store final : public EngineSystem {
public:
    ~Store() override { CloseDb(false); }

    bool Open(const std::string& file);
    void Close();
    bool Commit();
    void OnEndOfFrame() override {
        if (!dirty_.empty() || clearAll_) Commit();
    }

    void Set(const std::string& key, Value v) {
        if (!db_ && !warnedMemoryOnly_) {
            warnedMemoryOnly_ = true;
            Log::Warning("PlayerPrefs", "no preference store is open; \"" + key + "\" and later entries are kept in memory only");
        }
        values_[key] = std::move(v);
        dirty_.insert(key);
    }
    const Value* Find(const std::string& key) const {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : &it->second;
    }
    void Erase(const std::string& key) {
        if (values_.erase(key)) dirty_.insert(key);
    }
    void EraseAll() {
        values_.clear();
        dirty_.clear();
        clearAll_ = true;
    }
    size_t Pending() const { return dirty_.size() + (clearAll_ ? 1 : 0); }
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }

private:
    bool OpenDb(const std::string& file, int& code);
    void CloseDb(bool log);
    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    std::string LastError() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    std::string path_;
    std::unordered_map<std::string, Value> values_;
    std::set<std::string> dirty_;
    bool clearAll_ = false;
    bool registered_ = false;
    bool warnedMemoryOnly_ = false;
    bool commitFailing_ = false;
};

Store& S() {
    static Store s;
    return s;
}

bool Store::OpenDb(const std::string& file, int& code) {
    code = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) return false;
    sqlite3_busy_timeout(db_, 2000);
    // The write-ahead log makes every commit one append; FULL flushes it to the disk before the commit returns.
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;";
    code = sqlite3_exec(db_, setup, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return false;
    code = sqlite3_prepare_v3(db_,
                              "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                              "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                              -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (code != SQLITE_OK) return false;
    code = sqlite3_prepare_v3(db_, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &erase_, nullptr);
    if (code != SQLITE_OK) return false;

    sqlite3_stmt* all = nullptr;
    code = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &all, nullptr);
    if (code != SQLITE_OK) return false;
    std::unordered_map<std::string, Value> loaded;
    while ((code = sqlite3_step(all)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        std::string key = k ? k : "";
        const int kind = sqlite3_column_int(all, 1);
        const int type = sqlite3_column_type(all, 2);
        if (kind == kInt) {
            loaded[key] = static_cast<int>(sqlite3_column_int64(all, 2));
        } else if (kind == kFloat) {
            if (type == SQLITE_INTEGER) {  // a NaN, kept as its bit pattern
                uint32_t bits = static_cast<uint32_t>(sqlite3_column_int64(all, 2));
                float f;
                std::memcpy(&f, &bits, sizeof f);
                loaded[key] = f;
            } else {
                loaded[key] = static_cast<float>(sqlite3_column_double(all, 2));
            }
        } else if (kind == kString) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(all, 2));
            loaded[key] = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(all, 2)));
        }
    }
    sqlite3_finalize(all);
    if (code != SQLITE_DONE) return false;
    code = SQLITE_OK;
    values_ = std::move(loaded);
    return true;
}

void Store::CloseDb(bool log) {
    if (!db_) return;
    if (!dirty_.empty() || clearAll_) Commit();
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    upsert_ = erase_ = nullptr;
    if (sqlite3_close(db_) != SQLITE_OK && log) Log::Warning("PlayerPrefs", "the store did not close cleanly: " + LastError());
    db_ = nullptr;
}

bool Store::Open(const std::string& file) {
    Close();
    values_.clear();
    dirty_.clear();
    clearAll_ = false;
    commitFailing_ = false;
    int code = SQLITE_OK;
    if (!OpenDb(file, code)) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        CloseDb(false);
        values_.clear();
        const int primary = code & 0xff;
        if (primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT) {
            Log::Error("PlayerPrefs", "cannot open the preference store \"" + file + "\": " + why +
                                          "; settings are kept in memory only");
            return false;
        }
        // Unreadable: keep the damaged file for inspection and start afresh rather than refuse to run.
        std::error_code ec;
        std::filesystem::rename(file, file + ".corrupt", ec);
        std::filesystem::remove(file + "-wal", ec);
        std::filesystem::remove(file + "-shm", ec);
        if (!OpenDb(file, code)) {
            CloseDb(false);
            values_.clear();
            Log::Error("PlayerPrefs", "cannot open the preference store \"" + file + "\": " + sqlite3_errstr(code) +
                                          "; settings are kept in memory only");
            return false;
        }
        Log::Error("PlayerPrefs", "the preference store \"" + file + "\" was damaged (" + why +
                                      "); it was moved to \"" + file + ".corrupt\" and a new one started");
    }
    path_ = file;
    if (!registered_) {
        Runtime::Get().AddSystem(this);
        registered_ = true;
    }
    return true;
}

void Store::Close() {
    CloseDb(true);
    if (registered_) {
        Runtime::Get().RemoveSystem(this);
        registered_ = false;
    }
    path_.clear();
}

bool Store::Commit() {
    if (!db_) {
        // Nothing to write to; the values stay readable in memory.
        dirty_.clear();
        clearAll_ = false;
        return false;
    }
    bool ok = Exec("BEGIN IMMEDIATE");
    if (ok && clearAll_) ok = Exec("DELETE FROM prefs");
    for (auto it = dirty_.begin(); ok && it != dirty_.end(); ++it) {
        const std::string& key = *it;
        auto v = values_.find(key);
        sqlite3_stmt* st = v == values_.end() ? erase_ : upsert_;
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (v != values_.end()) {
            const Value& val = v->second;
            if (auto* i = std::get_if<int>(&val)) {
                sqlite3_bind_int(st, 2, kInt);
                sqlite3_bind_int64(st, 3, *i);
            } else if (auto* f = std::get_if<float>(&val)) {
                sqlite3_bind_int(st, 2, kFloat);
                if (std::isnan(*f)) {  // SQLite would store NaN as NULL
                    uint32_t bits;
                    std::memcpy(&bits, f, sizeof bits);
                    sqlite3_bind_int64(st, 3, bits);
                } else {
                    sqlite3_bind_double(st, 3, *f);
                }
            } else {
                const std::string& s = std::get<std::string>(val);
                sqlite3_bind_int(st, 2, kString);
                sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_clear_bindings(st);
        sqlite3_reset(st);
    }
    ok = ok && Exec("COMMIT");
    if (!ok) {
        const std::string why = LastError();
        Exec("ROLLBACK");
        // Kept pending and tried again next frame; said once per failing spell, not every frame.
        if (!commitFailing_)
            Log::Error("PlayerPrefs", "preferences could not be written to \"" + path_ + "\": " + why + "; retrying");
        commitFailing_ = true;
        return false;
    }
    commitFailing_ = false;
    dirty_.clear();
    clearAll_ = false;
    return true;
}

}  // namespace

bool PlayerPrefs::Open(const std::string& file) { return S().Open(file); }
void PlayerPrefs::Close() { S().Close(); }
bool PlayerPrefs::IsOpen() { return S().IsOpen(); }
const std::string& PlayerPrefs::FilePath() { return S().path(); }

void PlayerPrefs::SetInt(const std::string& key, int value) { S().Set(key, value); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { S().Set(key, value); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { S().Set(key, value); }

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    const Value* v = S().Find(key);
    const int* i = v ? std::get_if<int>(v) : nullptr;
    return i ? *i : defaultValue;
}
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    const Value* v = S().Find(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : defaultValue;
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    const Value* v = S().Find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : defaultValue;
}
bool PlayerPrefs::HasKey(const std::string& key) { return S().Find(key) != nullptr; }
void PlayerPrefs::DeleteKey(const std::string& key) { S().Erase(key); }
void PlayerPrefs::DeleteAll() { S().EraseAll(); }
bool PlayerPrefs::Save() { return S().Commit(); }
size_t PlayerPrefs::PendingWrites() { return S().Pending(); }

}  // namespace engine
