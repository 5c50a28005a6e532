/*
 * Replaces a file in one step by writing a temporary file beside it and renaming that over the
 * target. Write goes through create, two half writes, flush, rename and folder flush, and calls
 * the stage hook between them. A failure before the rename removes the temporary file and leaves
 * the target alone. The temporary name carries the writer's process id, from which
 * RemoveStaleTemporaries later tells whether the writer is gone.
 */
#include "engine/platform/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
AtomicFile::StageHook gHook = nullptr;
// Keeps the temporary names of one process apart, even when two writes aim at the same target.
std::atomic<unsigned> gCounter{0};
// Write builds names with this mark and TempOwner looks for it, so the two must change together.
constexpr const char* kTempMark = ".tmp-";

void Reach(AtomicFile::Stage s) {
    if (gHook) gHook(s);
}

// One write call may take only part of the data, so the loop moves on by what was accepted. A call
// interrupted by a signal is tried again; other errors end it with errno set for the caller.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SyncFolder(const fs::path& dir) {
    // A bare file name has an empty parent path, which stands for the current folder.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int rc;
    do rc = ::fsync(fd);
    while (rc < 0 && errno == EINTR);
    ::close(fd);
    return rc == 0;
}

// ".<name>.tmp-<pid>-<n>" -> pid, or 0 when the name is not one of ours.
pid_t TempOwner(const std::string& name) {
    if (name.size() < 2 || name[0] != '.') return 0;
    // The last mark counts, since the target's own name may contain the same text.
    // ".a.json.tmp-123-4" gives 123; without the dash and a number running to the end, the name is
    // refused.
    size_t mark = name.rfind(kTempMark);
    if (mark == std::string::npos || mark == 0) return 0;
    const char* p = name.c_str() + mark + std::strlen(kTempMark);
    char* end = nullptr;
    long pid = std::strtol(p, &end, 10);
    if (pid <= 0 || end == p || *end != '-') return 0;
    const char* q = end + 1;
    std::strtoul(q, &end, 10);
    if (end == q || *end != '\0') return 0;
    return static_cast<pid_t>(pid);
}
}  // namespace

void AtomicFile::SetStageHook(StageHook hook) { gHook = hook; }

bool AtomicFile::IsTemporaryName(const std::string& fileName) { return TempOwner(fileName) != 0; }

bool AtomicFile::Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    return Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool AtomicFile::Write(const std::string& path, std::string_view bytes) {
    const fs::path target(path);
    const fs::path dir = target.parent_path();
    // The message reads errno, so callers must leave the cause of the failure in it until here.
    auto fail = [&](const std::string& what) {
        Log::Error("AtomicFile", "could not write \"" + path + "\": " + what + " (" + std::strerror(errno) +
                                     "); the previous file is unchanged");
        return false;
    };
    if (target.filename().empty()) {
        errno = EINVAL;
        return fail("no file name");
    }
    std::error_code ec;
    // An error here is not checked: if the folder is still missing, the open below fails and
    // reports it.
    if (!dir.empty()) fs::create_directories(dir, ec);

    // The temporary file shares the target's folder because rename cannot cross file systems.
    const fs::path temp = dir / ("." + target.filename().string() + kTempMark + std::to_string(::getpid()) + "-" +
                                 std::to_string(gCounter.fetch_add(1)));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create a temporary file in its folder");
    Reach(Stage::Created);

    // Written in two parts so that the hook can stop a writer with a torn temporary file: 5 bytes
    // go as 2 and then 3.
    const size_t half = bytes.size() / 2;
    bool ok = WriteAll(fd, bytes.data(), half);
    if (ok) Reach(Stage::PartWritten);
    ok = ok && WriteAll(fd, bytes.data() + half, bytes.size() - half);
    if (ok) Reach(Stage::Written);
    if (ok) {
        int rc;
        do rc = ::fsync(fd);
        while (rc < 0 && errno == EINTR);
        ok = rc == 0;
    }
    // Closing may overwrite errno. The earlier value is put back unless the close itself is the
    // first failure, whose own errno is then kept.
    const int savedErrno = errno;
    if (::close(fd) != 0 && ok) ok = false;
    else errno = savedErrno;
    if (!ok) {
        const int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        return fail("the disk refused the data");
    }
    // The data must be on the disk before the rename; otherwise a power cut could leave the new
    // name on a file without its contents.
    Reach(Stage::Flushed);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        return fail("cannot replace the old file");
    }
    Reach(Stage::Renamed);
    // The rename is durable only once the folder itself is on the disk.
    if (!SyncFolder(dir)) Log::Warning("AtomicFile", "folder of \"" + path + "\" could not be flushed");
    return true;
}

std::optional<std::string> AtomicFile::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // An empty file sets the fail bit on ss only, not on the input, so it comes back as an empty
    // string rather than as nothing.
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

int AtomicFile::RemoveStaleTemporaries(const std::string& dir) {
    std::error_code ec;
    int removed = 0;
    // A folder that cannot be opened sets ec, so the loop is skipped and the result is 0.
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const pid_t owner = TempOwner(it->path().filename().string());
        if (owner == 0 || owner == ::getpid()) continue;
        // Signal 0 only asks whether the process exists. A refusal for lack of permission also
        // means that it does, so only ESRCH lets the file go.
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;  // its writer may still be running
        std::error_code rm;
        if (fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

}  // namespace engine
