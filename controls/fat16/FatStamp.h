#pragma once
// The date and time a FAT directory entry holds, as the FAT16 control writes them into its C:
// date = day + 32 x month + 512 x (year - 1980), time = 2048 x hour + 32 x minute + second / 2.
// The moment is the local time of the call, or, when SOURCE_DATE_EPOCH is set (a build made
// to be reproducible), that many seconds after 1970 in UTC.
#include <cstdint>
#include <ctime>

namespace fat16 {

struct FatStamp {
    std::int32_t date = 0;
    std::int32_t time = 0;
};

// Of a broken-down time (tm_year counted from 1900, tm_mon from 0).
FatStamp StampOf(const std::tm& moment);
// Of the moment of the call.
FatStamp StampNow();

}  // namespace fat16
