/*
 * Record() writes count, address, type and data as hex text while adding up the same bytes for the
 * closing checksum. Data() and Upper() use it for data records and for the upper 16 address bits
 * that the following data records count from; kEof ends a file.
 */
#pragma once
// Intel HEX records built with their checksums, for test fixtures.
#include <cstdio>
#include <string>
#include <vector>

namespace progtest {

inline std::string Record(int type, unsigned address, const std::vector<int>& data) {
    unsigned sum =
        static_cast<unsigned>(data.size()) + ((address >> 8) & 0xFF) + (address & 0xFF) + static_cast<unsigned>(type);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address & 0xFFFF, type);
    std::string text = buffer;
    for (int b : data) {
        std::snprintf(buffer, sizeof buffer, "%02X", b & 0xFF);
        text += buffer;
        sum += static_cast<unsigned>(b & 0xFF);
    }
    // The checksum brings the sum of all bytes to 0 modulo 256: Upper(0) adds up to 2 + 4 = 6 and
    // ends in FA.
    std::snprintf(buffer, sizeof buffer, "%02X", (0u - sum) & 0xFF);
    return text + buffer;
}

inline std::string Data(unsigned address, const std::vector<int>& data) {
    return Record(0, address, data);
}
inline std::string Upper(unsigned upper) {
    return Record(4, 0, {static_cast<int>(upper >> 8), static_cast<int>(upper & 0xFF)});
}
inline const char* kEof = ":00000001FF";

}  // namespace progtest
