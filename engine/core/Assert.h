#pragma once
// The second tier of errors. A content fault (a bad file, a missing resource) is logged with the file and the
// remedy and the game falls back (Log.h). A mistake in the code (a layer out of range, a handle of the wrong
// type, a call in the wrong phase) stops the run where it happens, so a test or a debug run shows it at once
// instead of a masked value far away. Asserts are on in every build but Release (RIGSMITH_ASSERTS, set by CMake),
// so the RelWithDebInfo test builds check them too. The message is built only when the check fails.
#include <string>

#ifndef RIGSMITH_ASSERTS
#define RIGSMITH_ASSERTS 0
#endif

#if RIGSMITH_ASSERTS
#define RIGSMITH_ASSERT(cond, message) \
    ((cond) ? static_cast<void>(0) : ::engine::AssertFailed(#cond, (message), __FILE__, __LINE__))
#else
#define RIGSMITH_ASSERT(cond, message) static_cast<void>(sizeof(static_cast<bool>(cond)))
#endif

namespace engine {
// Writes "file:line: assertion failed: cond: message" to stderr, then aborts.
[[noreturn]] void AssertFailed(const char* cond, const std::string& message, const char* file, int line);
}  // namespace engine
