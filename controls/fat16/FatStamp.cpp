/*
 * Packs a calendar moment into FAT date and time numbers, taken from SOURCE_DATE_EPOCH when that
 * is usable and otherwise from the local clock.
 */
#include "controls/fat16/FatStamp.h"

#include <cerrno>
#include <cstdlib>

namespace fat16 {

FatStamp StampOf(const std::tm& m) {
    const std::int32_t year = m.tm_year + 1900;
    FatStamp s;
    // Day, month and years since 1980 sit side by side: 15 March 2024 gives 15 + 96 + 22528 =
    // 22639.
    s.date = m.tm_mday + 32 * (m.tm_mon + 1) + 512 * (year - 1980);
    s.time = 2048 * m.tm_hour + 32 * m.tm_min + m.tm_sec / 2;
    return s;
}

// A SOURCE_DATE_EPOCH that is no whole number of seconds is ignored.
FatStamp StampNow() {
    std::tm moment{};
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
        char* end = nullptr;
        errno = 0;
        const long long seconds = std::strtoll(epoch, &end, 10);
        if (errno == 0 && end && *end == '\0' && seconds >= 0) {
            const std::time_t t = static_cast<std::time_t>(seconds);
            // Read as UTC, so the same epoch gives the same stamp in any time zone.
            if (gmtime_r(&t, &moment)) return StampOf(moment);
        }
    }
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &moment);
    return StampOf(moment);
}

}  // namespace fat16
