/*
 * Keeps typed settings in memory for immediate reads and commits changes to an SQLite file on a
 * background thread. A setter updates the in-memory map and records the change in a pending batch;
 * the end of a frame or a save hands that batch to the writer, which merges what has piled up and
 * commits it in one transaction. Submissions are numbered, so a save can wait for its own and
 * learn whether it reached the disk. The store's maps have no lock and must stay on one thread;
 * the writer's queue, counters and failure text are shared under its mutex.
 */
#include "engine/platform/PlayerPrefs.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {
namespace {

// These numbers are stored in the kind column, so changing one would make existing files read back
// wrongly.
enum Kind { kInt = 0, kFloat = 1, kString = 2 };
using Value = std::variant<int, float, std::string>;

// Writes handed to the disk thread: the entries to set (a value) or delete (none), after an optional wipe.
struct Batch {
    bool clearAll = false;
    std::map<std::string, std::optional<Value>> ops;
    // Folds a later batch into this one so that the last write to a key wins. A later wipe makes
    // earlier entries pointless: {a=1} merged with {wipe, b=2} leaves {wipe, b=2}.
    void Merge(Batch&& later) {
        if (later.clearAll) {
            ops.clear();
            clearAll = true;
        }
        for (auto& [k, v] : later.ops) ops[k] = std::move(v);
    }
    bool Empty() const { return !clearAll && ops.empty(); }
};

// Owns the database connection while the store is open and commits batches in order.
class DiskWriter {
public:
    DiskWriter(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {
        // Started in the body, not the initializer list: thread_ is declared before the mutex and
        // the queue, and Run() needs them constructed.
        thread_ = std::thread([this] { Run(); });
    }
    // The order matters: the thread must be joined before its statements are finalized, and
    // sqlite3_close refuses a connection that still has open statements. Finalizing a statement
    // that was never prepared is a no-op.
    ~DiskWriter() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        sqlite3_finalize(upsert_);
        sqlite3_finalize(erase_);
        sqlite3_close(db_);
    }
    // Returns the number to pass to WaitFor. An empty batch gets a number too, so a save with
    // nothing new still wakes the thread and, after a failure, brings on another attempt.
    uint64_t Submit(Batch&& b) {
        uint64_t seq;
        {
            std::lock_guard lock(mutex_);
            queue_.Merge(std::move(b));
            seq = ++submitted_;
        }
        wake_.notify_all();
        return seq;
    }
    // Waits until batch `seq` was tried; true when it is on the disk.
    bool WaitFor(uint64_t seq) {
        std::unique_lock lock(mutex_);
        // Waits on attempted_ rather than committed_, otherwise a failing disk would block the
        // caller for as long as it kept failing.
        done_.wait(lock, [&] { return attempted_ >= seq; });
        return committed_ >= seq;
    }
    uint64_t committed() {
        std::lock_guard lock(mutex_);
        return committed_;
    }
    bool AllCommitted() {
        std::lock_guard lock(mutex_);
        return committed_ == submitted_;
    }
    // A failure to report on the main thread, once per failing spell.
    std::string TakeFailure() {
        std::lock_guard lock(mutex_);
        return std::exchange(failure_, {});
    }
    const std::string& path() const { return path_; }

private:
    void Run();
    bool Commit(const Batch& b, std::string& why);
    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    sqlite3* db_;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    std::string path_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    Batch queue_;  // everything submitted and not yet taken, merged
    // Submission numbers, with committed_ <= attempted_ <= submitted_. If 4, 5 and 6 are taken
    // together, one commit moves committed_ from 3 to 6.
    uint64_t submitted_ = 0, attempted_ = 0, committed_ = 0;
    bool stop_ = false;
    bool failing_ = false;
    std::string failure_;
};

// Thread body. The mutex is held except during Commit, so Submit does not wait for the disk. A
// failed batch stays in carry and newer changes are merged over it, which keeps the order of
// writes across retries.
void DiskWriter::Run() {
    Batch carry;  // taken but not yet committed (kept across failed attempts)
    uint64_t carryUpTo = 0;
    std::unique_lock lock(mutex_);
    while (true) {
        // After a failure, try again now and then even when nothing new arrives.
        auto ready = [&] { return stop_ || !queue_.Empty() || submitted_ > attempted_; };
        if (failing_) wake_.wait_for(lock, std::chrono::seconds(1), ready);
        else wake_.wait(lock, ready);
        carry.Merge(std::move(queue_));
        // Merge moves the values out but leaves the keys and the wipe flag behind, so the queue
        // has to be replaced or it would be applied again.
        queue_ = Batch{};
        // Read under the same lock as the queue, so carryUpTo covers exactly what carry now holds.
        carryUpTo = submitted_;
        // Nothing to write, as after a save without changes: the numbers still advance so that its
        // waiter is released.
        if (carry.Empty()) {
            attempted_ = committed_ = carryUpTo;
            done_.notify_all();
            if (stop_) return;
            continue;
        }
        lock.unlock();
        std::string why;
        const bool ok = Commit(carry, why);
        lock.lock();
        // Advanced on failure as well; WaitFor then returns and sees from committed_ that the
        // batch is not on the disk.
        attempted_ = carryUpTo;
        if (ok) {
            committed_ = carryUpTo;
            carry = Batch{};
            failing_ = false;
        } else {
            // Just the first failure of a spell is kept for reporting; the retries that follow
            // each second stay quiet until a commit succeeds.
            if (!failing_) failure_ = why;
            failing_ = true;
        }
        done_.notify_all();
        // At close, a batch handed over while this one was committing still goes to the disk.
        if (stop_ && queue_.Empty()) {
            if (!ok) failure_ = why;  // nothing more can be done at close
            return;
        }
    }
}

// Applies the batch as one transaction, so a failure part-way leaves the table as it was and the
// same batch can be tried again whole. The two statements are prepared on first use and kept for
// later commits.
bool DiskWriter::Commit(const Batch& b, std::string& why) {
    if (!upsert_ &&
        sqlite3_prepare_v3(db_,
                           "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                           -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return false;
    }
    if (!erase_ && sqlite3_prepare_v3(db_, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &erase_,
                                      nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return false;
    }
    // IMMEDIATE takes the write lock up front, so a competing writer shows up here and not in the
    // middle of the batch.
    bool ok = Exec("BEGIN IMMEDIATE");
    // The wipe goes first because the entries in ops were set after it.
    if (ok && b.clearAll) ok = Exec("DELETE FROM prefs");
    for (auto it = b.ops.begin(); ok && it != b.ops.end(); ++it) {
        const std::string& key = it->first;
        sqlite3_stmt* st = it->second ? upsert_ : erase_;
        // SQLITE_STATIC makes SQLite use the string without copying it; the batch outlives the
        // step, and the bindings are cleared below before it can change.
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const auto& v = it->second) {
            if (auto* i = std::get_if<int>(&*v)) {
                sqlite3_bind_int(st, 2, kInt);
                sqlite3_bind_int64(st, 3, *i);
            } else if (auto* f = std::get_if<float>(&*v)) {
                sqlite3_bind_int(st, 2, kFloat);
                if (std::isnan(*f)) {  // SQLite would keep a NaN as NULL: its bit pattern is kept instead
                    uint32_t bits;
                    std::memcpy(&bits, f, sizeof bits);
                    // Stored as an integer, which is how Load tells it from an ordinary float: the
                    // NaN with bits 0x7FC00000 becomes 2143289344.
                    sqlite3_bind_int64(st, 3, bits);
                } else {
                    sqlite3_bind_double(st, 3, *f);
                }
            } else {
                const std::string& s = std::get<std::string>(*v);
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
        // Taken before the rollback, which would replace the connection's error message.
        why = sqlite3_errmsg(db_);
        Exec("ROLLBACK");
    }
    return ok;
}

class Store final : public EngineSystem {
public:
    // Hands over what is still pending, then destroys the writer, whose destructor waits for the
    // thread's last attempt.
    ~Store() override {
        if (!writer_) return;
        Handover();
        writer_.reset();
    }

    bool Open(const std::string& file);
    void Close();
    uint64_t Handover();
    // Blocks until the batch was tried. On false with an open store the changes are not lost: the
    // writer holds them and goes on retrying.
    bool Save() {
        const uint64_t seq = Handover();
        if (!writer_) return false;
        const bool ok = writer_->WaitFor(seq);
        ReportFailure();
        return ok;
    }
    void OnEndOfFrame() override {
        if (!pending_.Empty()) Handover();
        ReportFailure();
    }

    void Set(const std::string& key, Value v) {
        if (!writer_ && !warnedMemoryOnly_) {
            warnedMemoryOnly_ = true;
            Log::Warning("PlayerPrefs", "no preference store is open; \"" + key + "\" and later entries are kept in memory only");
        }
        // The map and the pending batch each need the value, so it is copied here and moved below.
        values_[key] = v;
        pending_.ops[key] = std::move(v);
    }
    // The pointer goes stale once the key is erased or the map is cleared or replaced; the getters
    // copy the value out right away.
    const Value* Find(const std::string& key) const {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : &it->second;
    }
    void Erase(const std::string& key) {
        // A key that is not in the map causes no write. For a known key the empty entry replaces a
        // pending set, so the row is deleted.
        if (values_.erase(key)) pending_.ops[key] = std::nullopt;
    }
    void EraseAll() {
        values_.clear();
        // Changes not yet handed over are dropped, since the wipe would remove them anyway; later
        // sets join the same batch and are applied after it.
        pending_ = Batch{};
        pending_.clearAll = true;
    }
    // Counts distinct keys, not calls: setting one key five times gives 1, and a wipe followed by
    // two new keys gives 3.
    size_t Pending() const { return pending_.ops.size() + (pending_.clearAll ? 1 : 0); }
    bool Saved() { return pending_.Empty() && (!writer_ || writer_->AllCommitted()); }
    uint64_t Committed() { return writer_ ? writer_->committed() : 0; }
    bool IsOpen() const { return writer_ != nullptr; }
    const std::string& path() const { return path_; }

private:
    bool Load(const std::string& file, sqlite3*& db, int& code);
    std::string damage_;  // what the integrity check of the last Load found, "" when whole
    void ReportFailure() {
        if (!writer_) return;
        std::string why = writer_->TakeFailure();
        if (!why.empty())
            Log::Error("PlayerPrefs", "preferences could not be written to \"" + path_ + "\": " + why + "; retrying");
    }

    std::unique_ptr<DiskWriter> writer_;
    std::string path_;
    std::unordered_map<std::string, Value> values_;
    Batch pending_;
    bool registered_ = false;
    bool warnedMemoryOnly_ = false;
};

Store& S() {
    static Store s;
    return s;
}

// Opens the file, creates the table if needed and reads the rows into values_. On failure db may
// still be an open handle, which the caller must close.
bool Store::Load(const std::string& file, sqlite3*& db, int& code) {
    // NOMUTEX leaves out SQLite's own locking, so one thread at a time may use the connection:
    // this one while loading, then the writer's.
    code = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) return false;
    sqlite3_busy_timeout(db, 2000);
    // The write-ahead log makes a commit one append; FULL puts it on the disk before the commit returns.
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;";
    // The value column has no declared type, so SQLite keeps the storage class it was given: 3.0
    // stays a real and is not mistaken for a NaN's integer bits.
    code = sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return false;
    sqlite3_stmt* all = nullptr;
    code = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &all, nullptr);
    if (code != SQLITE_OK) return false;
    std::unordered_map<std::string, Value> loaded;
    while ((code = sqlite3_step(all)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        // The byte count is asked for after the text, so it matches the UTF-8 form, and it
        // preserves zero bytes inside a string.
        std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(all, 0)));
        const int kind = sqlite3_column_int(all, 1);
        if (kind == kInt) {
            loaded[key] = static_cast<int>(sqlite3_column_int64(all, 2));
        } else if (kind == kFloat) {
            if (sqlite3_column_type(all, 2) == SQLITE_INTEGER) {  // a NaN, kept as its bit pattern
                const uint32_t bits = static_cast<uint32_t>(sqlite3_column_int64(all, 2));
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
    // Anything but DONE means that reading broke off; the rows read so far are discarded with the
    // local map.
    if (code != SQLITE_DONE) return false;
    // Rows can still read from a file damaged where the next commit writes (a page's free space); every save
    // would then fail. Found now, it is set aside like an unreadable one, and what it still held is kept.
    damage_.clear();
    sqlite3_stmt* check = nullptr;
    code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (code == SQLITE_OK && (code = sqlite3_step(check)) == SQLITE_ROW) {
        const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        if (!verdict || std::string(verdict) != "ok") damage_ = verdict ? verdict : "no verdict";
        // A returned row is the normal case, so its code is turned into OK; a real error keeps its
        // code and fails below.
        code = SQLITE_OK;
    }
    sqlite3_finalize(check);
    if (code != SQLITE_OK) return false;
    // Set before the damage test on purpose: Open takes the readable entries from here when the
    // file must be replaced.
    values_ = std::move(loaded);
    if (!damage_.empty()) {
        code = SQLITE_CORRUPT;
        return false;
    }
    return true;
}

bool Store::Open(const std::string& file) {
    Close();
    // Entries set while no store was open are dropped here, not carried into the file.
    values_.clear();
    pending_ = Batch{};
    sqlite3* db = nullptr;
    int code = SQLITE_OK;
    auto give_up = [&](const std::string& why) {
        sqlite3_close(db);
        values_.clear();
        Log::Error("PlayerPrefs", "cannot open the preference store \"" + file + "\": " + why +
                                      "; settings are kept in memory only");
        return false;
    };
    std::unordered_map<std::string, Value> salvaged;
    if (!Load(file, db, code)) {
        // Copied into a string now, because the message belongs to the connection closed below.
        const std::string why = !damage_.empty() ? damage_ : db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        // The low byte of an extended code is its primary code: 779 (SQLITE_CORRUPT_INDEX) gives
        // 11, SQLITE_CORRUPT.
        const int primary = code & 0xff;
        // Other errors, such as a locked file or a missing permission, say nothing against the
        // contents, so the file is left in place.
        if (primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT) return give_up(why);
        salvaged = std::exchange(values_, {});
        sqlite3_close(db);
        db = nullptr;
        // Unreadable: keep the damaged file for inspection and start afresh rather than refuse to run.
        std::error_code ec;
        std::filesystem::rename(file, file + ".corrupt", ec);
        // A leftover log belongs to the old database and must not be matched with the new file of
        // the same name.
        std::filesystem::remove(file + "-wal", ec);
        std::filesystem::remove(file + "-shm", ec);
        if (!Load(file, db, code)) return give_up(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        Log::Error("PlayerPrefs", "the preference store \"" + file + "\" was damaged (" + why +
                                      "); it was moved to \"" + file + ".corrupt\" and a new one started" +
                                      (salvaged.empty() ? std::string()
                                                        : " with the " + std::to_string(salvaged.size()) +
                                                              " settings it still held"));
    }
    // From here the writer owns the connection and closes it.
    writer_ = std::make_unique<DiskWriter>(db, file);
    if (!salvaged.empty()) {
        Batch kept;
        // Copied, because the same entries become the in-memory values on the next line while the
        // batch writes them to the new file.
        for (auto& [key, value] : salvaged) kept.ops[key] = value;
        values_ = std::move(salvaged);
        writer_->Submit(std::move(kept));
    }
    path_ = file;
    if (!registered_) {
        Runtime::Get().AddSystem(this);
        registered_ = true;
    }
    return true;
}

uint64_t Store::Handover() {
    if (!writer_) {
        // Dropping the batch keeps it from growing without end in a memory-only run.
        pending_ = Batch{};  // nowhere to write; the values stay readable in memory
        return 0;
    }
    return writer_->Submit(std::exchange(pending_, Batch{}));
}

void Store::Close() {
    if (writer_) {
        // Waits for the last changes first; destroying the writer then joins its thread and closes
        // the connection. The values stay readable until the next Open.
        Save();
        writer_.reset();
        ReportFailure();
    }
    if (registered_) {
        Runtime::Get().RemoveSystem(this);
        registered_ = false;
    }
    path_.clear();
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
    // A stored value of another kind counts as missing: after SetFloat, GetInt returns the default
    // and converts nothing.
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
bool PlayerPrefs::Save() { return S().Save(); }
size_t PlayerPrefs::PendingWrites() { return S().Pending(); }
bool PlayerPrefs::IsSaved() { return S().Saved(); }
uint64_t PlayerPrefs::CommittedBatches() { return S().Committed(); }

}  // namespace engine
