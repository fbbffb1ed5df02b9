#pragma once
// The analogue-input control QV5_AVR_ADC.so loaded from the program folder as the common
// control fixture loads a control, with the knob's helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/PropertyAccess.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "tests/controls/framework/ControlFixture.h"

namespace adctest {

// {6AF35A21-ED97-44F7-8910-A1F601059C72}
inline constexpr CLSID kClsidADC{0x6AF35A21, 0xED97, 0x44F7, {0x89, 0x10, 0xA1, 0xF6, 0x01, 0x05, 0x9C, 0x72}};

inline std::wstring LibraryPath() {
    return plat::ProgramPath(L"QV5_AVR_ADC.so");
}

// The profile and language the host writes before it creates a control.
inline void WriteHostLanguage(const std::wstring& language = L"engb") {
    plat::RegKey info, profile;
    info.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorvaneV5\\Info");
    info.SetStringValue(L"CurrentProfile", L"QuorvaneV5");
    profile.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorvaneV5\\Info");
    profile.SetStringValue(L"CurrentLanguage", language);
}

// The common fixture on the ADC's library, with the ADC's own helpers.
class AdcFixture : public controltest::ControlFixture {
protected:
    AdcFixture() : ControlFixture(L"QV5_AVR_ADC.so", kClsidADC) {}

    using ControlFixture::SetTarget;
    // The target phase for a chip of the program folder, with a converter of that many bits.
    static void SetTarget(IQuorvaneComponentV5Ptr& c, const std::wstring& chip, LONG bits) {
        c.PutClockSpeed(16000000);
        if (c.IsAnalogue()) c.PutPICAnalogueBits(bits);
        c.PutTargetController(chip);
        c.PutQuorVaneVersion(5 * 256 + 1);
        c.PutQvdFilename(plat::ProgramPath(L"QVD/" + chip + L".qvd"));
    }

    // Sets the knob's value from 0 with the raise key.
    static void Turn(IQuorvaneComponentV5Ptr& c, int value) {
        for (int i = 0; i < value; ++i) c.KeyDown(1);
    }

    // The knob's value, as the pin gets it in simulation.
    static int Value(IQuorvaneComponentV5Ptr& c) {
        c.StartSimulation();
        std::vector<double> v;
        plat::ComVariant a = c.SimReadPins();
        plat::ReadDoubleArray(a.parray, v);
        c.StopSimulation();
        return v.empty() ? -1 : static_cast<int>(v[0]);
    }
};

}  // namespace adctest
