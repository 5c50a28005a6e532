#pragma once
// The local date and time of the device (its time zone), as daily counters need it. Tests can pin it.
#include <optional>

namespace engine {

struct LocalDateTime {
    int year = 1970, month = 1, day = 1;  // month 1..12, day of the month 1..31
    int hour = 0, minute = 0, second = 0;
};

class LocalTime {
public:
    static LocalDateTime Now();
    // Pins Now() to `t`; nullopt returns to the clock.
    static void SetNowForTests(std::optional<LocalDateTime> t);
};

}  // namespace engine
