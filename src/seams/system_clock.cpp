// SPDX-License-Identifier: GPL-3.0-or-later
#include "seams/clock.h"

#include <ctime>
#include <thread>

namespace orv::seams {

Clock::TimePoint SystemClock::now() const {
    return std::chrono::steady_clock::now();
}

void SystemClock::sleepFor(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

void SystemClock::sleepUntil(TimePoint when) {
    std::this_thread::sleep_until(when);
}

namespace {

// Now, as the seconds the C library splits into calendar fields and the
// milliseconds into the second, both of one reading of the system clock.
struct Now {
    std::time_t seconds = 0;
    int millisecond = 0;
};

Now systemNow() {
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    const auto second = floor<seconds>(now);
    return {system_clock::to_time_t(second), static_cast<int>((now - second).count())};
}

LocalTime calendarOf(const std::tm& parts, int millisecond) {
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
            parts.tm_min,         parts.tm_sec,     millisecond};
}

}  // namespace

LocalTime SystemClock::localTime() const {
    const Now now = systemNow();
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &now.seconds);
#else
    localtime_r(&now.seconds, &parts);
#endif
    return calendarOf(parts, now.millisecond);
}

LocalTime SystemClock::utcTime() const {
    const Now now = systemNow();
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &now.seconds);
#else
    gmtime_r(&now.seconds, &parts);
#endif
    return calendarOf(parts, now.millisecond);
}

}  // namespace orv::seams
