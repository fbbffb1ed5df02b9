// The RF transceiver control: a radio module on an SPI link, software on five pins or the
// target's hardware SPI with FSEL and CS. Its settings and pins become the placeholders of
// its one code file, with the data-rate divisor computed from the baud rate.
#include <cmath>

#include "controls/framework/PlaceholderValues.h"
#include "controls/framework/radio/RadioControl.h"
#include "controls/rf/RFTexts.h"
#include "platform/com/ComError.h"

namespace {

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"RF";
    // One code file for every target; the device file gives the port width only.
    id.deviceSelectsCodeFile = false;
    id.placeholderPositionsOf16Bits = true;
    return id;
}

// The divisor of the module's data-rate command for the baud index, in single precision as
// the module's sheet computes it; an index without a rate divides by zero.
std::int16_t DataRateDivisor(std::int16_t baud) {
    static const float kRates[] = {4.8f, 9.6f, 19.2f, 38.4f, 76.8f, 115.2f};
    const float rate = baud >= 0 && baud <= 5 ? kRates[baud] : 0.0f;
    if (rate == 0.0f) plat::ComIssueError(CTL_E_DIVISIONBYZERO);
    const float quotient = 10000.0f / (rate * 29.0f) - 1.0f;
    return static_cast<std::int16_t>(std::floor(quotient + 0.5f));
}

class RF final : public RadioControl {
public:
    RF() : RadioControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

protected:
    // The table's five pins, whatever the code file lists.
    void NewInstance() override {
        RadioControl::NewInstance();
        ResizePinTable(0);
        static const wchar_t* kNames[] = {L"FSEL", L"CS", L"SDO", L"SDI", L"SCK"};
        for (LONG i = 0; i < 5; ++i) setupAPin(i, kNames[i], 0, false, 0, i + 1, false, 3, false);
        CountPins();
    }
    void StateLoaded() override { CountPins(); }

    PlaceholderTable Placeholders() override {
        const std::int16_t bits = Bits();
        auto bit = [&](size_t i) { return placeholders::BitNumber(Wide(), Pins().at(i).Bit, Pins().at(i).Port, bits); };
        auto letter = [&](size_t i, const wchar_t* placeholder) {
            return PortLetterIn(placeholder, Pins().at(i), bits);
        };
        auto n = [](std::int16_t v) { return std::to_wstring(v); };
        return {{L"%a", InstancePrefix(L"RF_")},
                {L"%b", n(m_spiMode)},
                {L"%c", bit(2)},
                {L"%d", letter(2, L"%d")},
                {L"%e", bit(3)},
                {L"%f", letter(3, L"%f")},
                {L"%g", bit(4)},
                {L"%h", letter(4, L"%h")},
                {L"%i", bit(1)},
                {L"%j", letter(1, L"%j")},
                {L"%k", bit(0)},
                {L"%l", letter(0, L"%l")},
                {L"%m", n(static_cast<std::int16_t>(m_baseFreq + 1))},
                {L"%n", n(m_centreFreq)},
                {L"%o", n(DataRateDivisor(m_baud))},
                {L"%p", n(m_bandwidth)},
                {L"%q", n(m_rxGain)},
                {L"%r", n(m_thresh)},
                {L"%s", n(m_freqDev)},
                {L"%t", n(m_txPower)},
                {L"%u", n(m_duty)},
                {L"%v", n(m_dataMode)},
                {L"%w", n(m_sync)},
                {L"%x", m_syncEn ? L"1" : L"0"}};
    }

private:
    // Software SPI: the host connects all five pins; hardware SPI FSEL and CS.
    void CountPins() { SetPinCount(m_spiMode == 0 ? 5 : 2); }

    static framework::PropertyTable Properties() {
        using namespace framework;
        auto row = [](const wchar_t* name, DISPID id, std::int16_t RF::*field, LONG initial) {
            return Integer(name, id, field).Key(name).Initial(initial).Effect(kNoEffect);
        };
        PropertyTable table{row(L"prop_iBaseFreq", 100, &RF::m_baseFreq, 0),
                            row(L"prop_iCentreFreq", 101, &RF::m_centreFreq, 2000),
                            row(L"prop_iDataMode", 102, &RF::m_dataMode, 0),
                            row(L"prop_iBaud", 103, &RF::m_baud, 0),
                            Boolean(L"prop_bSyncEn", 104, &RF::m_syncEn).Key(L"prop_bSyncEn").Effect(kNoEffect),
                            row(L"prop_iSync", 105, &RF::m_sync, 85),
                            row(L"prop_iSPIMode", 106, &RF::m_spiMode, 0).OnPut([](ComponentControl& c, LONG v) {
                                auto& rf = static_cast<RF&>(c);
                                rf.m_spiMode = static_cast<std::int16_t>(v);
                                rf.CountPins();
                            }),
                            row(L"prop_iBandwidth", 107, &RF::m_bandwidth, 0),
                            row(L"prop_iRxGain", 108, &RF::m_rxGain, 0),
                            row(L"prop_iThresh", 109, &RF::m_thresh, 0),
                            row(L"prop_iFreqDev", 110, &RF::m_freqDev, 0),
                            row(L"prop_iTxPower", 111, &RF::m_txPower, 0),
                            row(L"prop_iDuty", 112, &RF::m_duty, 100)};
        return table;
    }

    std::int16_t m_baseFreq = 0, m_centreFreq = 2000, m_dataMode = 0, m_baud = 0, m_sync = 85, m_spiMode = 0;
    std::int16_t m_bandwidth = 0, m_rxGain = 0, m_thresh = 0, m_freqDev = 0, m_txPower = 0, m_duty = 100;
    bool m_syncEn = false;
};

}  // namespace

QV_CONTROL_MODULE(rf, RF, kClsidPpgRF, "Property")
