/*
 * Answers with the system clock's time in the device's zone unless a value is pinned.
 */
#include "engine/platform/LocalTime.h"

#include <ctime>

namespace engine {

namespace {
std::optional<LocalDateTime> gPinned;
}

LocalDateTime LocalTime::Now() {
    if (gPinned) return *gPinned;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (!localtime_r(&now, &tm)) return {};
    // tm counts months from 0, so January's 0 becomes 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void LocalTime::SetNowForTests(std::optional<LocalDateTime> t) { gPinned = t; }

}  // namespace engine
