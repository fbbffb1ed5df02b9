#pragma once
// The bit timing of a CAN node: the three configuration bytes worked out from the General
// page's lists, and what three bit-timing bytes of a chip's own CAN module mean at a clock.
#include <optional>
#include <string>

namespace can {

struct TimingBytes {
    int cnf1 = 0, cnf2 = 0, cnf3 = 0;
};

// The prescaler of a bus-rate position ("1000", "500", "250", "125"; others 0).
int PrescalerOfRate(int rateIndex);
// CNF1 from the SJW (1..4) and the rate position, CNF2 and CNF3 from the sample-point
// position ("50%" to "80%"; others 0, 0).
TimingBytes CalcRegisters(int rateIndex, int samplePointIndex, int sjw);

// The figures of BRGCON1..3 at the clock, as the page's labels show them.
struct InternalTimings {
    std::wstring busRate;      // kbit/s: "625", "83.333"; "n/a" without a clock
    std::wstring samplePoint;  // "62%"
    std::wstring sjw;          // "1"
    std::wstring tq;           // "TQ = 200ns"; "TQ = n/a" without a clock
    std::wstring configBits;
    std::wstring timings;
    std::wstring warnings;
};
InternalTimings DecodeInternal(int brgcon1, int brgcon2, int brgcon3, long fosc);

}  // namespace can
