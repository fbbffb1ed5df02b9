#include "controls/framework/can/CanTiming.h"

#include <cmath>
#include <cstdio>

namespace can {

int PrescalerOfRate(int rateIndex) {
    static const int kBrp[] = {0, 1, 3, 7};
    return rateIndex >= 0 && rateIndex < 4 ? kBrp[rateIndex] : 0;
}

TimingBytes CalcRegisters(int rateIndex, int samplePointIndex, int sjw) {
    static const int kCnf2[] = {0xC9, 0xD1, 0xD2, 0xDA};
    static const int kCnf3[] = {4, 3, 2, 1};
    TimingBytes t;
    t.cnf1 = (sjw - 1) * 64 + PrescalerOfRate(rateIndex);
    if (samplePointIndex >= 0 && samplePointIndex < 4) {
        t.cnf2 = kCnf2[samplePointIndex];
        t.cnf3 = kCnf3[samplePointIndex];
    }
    return t;
}

namespace {

// kbit/s with up to three decimals and no trailing zeros.
std::wstring Kilo(double bitsPerSecond) {
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%.3f", bitsPerSecond / 1000.0);
    std::wstring s = buffer;
    while (!s.empty() && s.back() == L'0') s.pop_back();
    if (!s.empty() && s.back() == L'.') s.pop_back();
    return s;
}

}  // namespace

InternalTimings DecodeInternal(int b1, int b2, int b3, long fosc) {
    const int sjw = (b1 & 0xC0) / 64 + 1;
    const long p = 2 * ((b1 & 0x3F) + 1);
    const int propSeg = (b2 & 7) + 1, phaseSeg1 = (b2 & 0x38) / 8 + 1;
    const int sam = (b2 & 0x40) / 64, seg2phts = (b2 & 0x80) / 128;
    const int phaseSeg2 = (b3 & 7) + 1, wakfil = (b3 & 0x40) / 64, wakdis = (b3 & 0x80) / 128;
    const int n = 1 + propSeg + phaseSeg1 + phaseSeg2;
    const std::wstring crlf = L"\r\n";
    InternalTimings t;
    // Without a clock there is no rate and no quantum to show.
    if (fosc > 0) {
        t.busRate = Kilo(std::nearbyint(static_cast<double>(fosc) / static_cast<double>(n * p)));
        t.tq = L"TQ = " + std::to_wstring(static_cast<long long>(p * 1000000000LL / fosc)) + L"ns";
    } else {
        t.busRate = L"n/a";
        t.tq = L"TQ = n/a";
    }
    t.samplePoint = std::to_wstring(100 * (1 + propSeg + phaseSeg1) / n) + L"%";
    t.sjw = std::to_wstring(sjw);
    t.configBits = L"Configuration bits:" + crlf + crlf + L"SAM = " + std::to_wstring(sam) + crlf + L"SEG2PHTS = " +
                   std::to_wstring(seg2phts) + crlf + L"WAKFIL = " + std::to_wstring(wakfil) + crlf + L"WAKDIS = " +
                   std::to_wstring(wakdis);
    t.timings = L"Segment timings:" + crlf + crlf + L"Sync = 1TQ" + crlf + L"PropSeg = " + std::to_wstring(propSeg) +
                L"TQ" + crlf + L"PhaseSeg1 = " + std::to_wstring(phaseSeg1) + L"TQ" + crlf + L"PhaseSeg2 = " +
                std::to_wstring(phaseSeg2) + L"TQ";
    t.warnings = L"Warnings:" + crlf;
    const bool longSeg2 = phaseSeg2 > propSeg + phaseSeg1, shortSeg2 = phaseSeg2 <= sjw;
    if (longSeg2) t.warnings += L"PhaseSeg2 > PropSeg + PhaseSeg1" + crlf;
    if (shortSeg2) t.warnings += L"PhaseSeg2 <= SJW";
    if (!longSeg2 && !shortSeg2) t.warnings += L"None";
    return t;
}

}  // namespace can
