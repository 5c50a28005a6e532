#include "engine/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

void AssertFailed(const char* cond, const std::string& message, const char* file, int line) {
    // Straight to stderr: the log may be quiet (tests) or be the thing that is broken.
    std::fprintf(stderr, "%s:%d: assertion failed: %s: %s\n", file, line, cond, message.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine
