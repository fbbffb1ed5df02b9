#pragma once
// What the seven-segment displays' tests share: a display plug-in loaded as the host loads it,
// SHOW_DIGIT's argument blocks, the pins' levels, a panel site that counts repaints, a bag
// that records the keys in the order written, and where each segment lies in a drawn digit.
#include <initializer_list>
#include <string>
#include <vector>

#include "controls/framework/MacroArguments.h"
#include "controls/framework/segments/SegmentPictures.h"
#include "platform/com/Persist.h"
#include "tests/controls/framework/ControlFixture.h"

namespace segtest {

// Counts what the control tells its panel.
class Site final : public IQuorvaneViewSiteV5 {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IQuorvaneViewSiteV5::kIid) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT InvalidateControl() override {
        ++repaints;
        return S_OK;
    }
    HRESULT ExtentChanged() override {
        ++resizes;
        return S_OK;
    }
    ULONG refs = 1;
    int repaints = 0, resizes = 0;
};

// The keys a control writes, in order; it reads nothing.
class RecordingBag final : public IPropertyBag {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IPropertyBag::kIid) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT Read(LPCOLESTR, VARIANT*, IErrorLog*) override { return E_INVALIDARG; }
    HRESULT Write(LPCOLESTR name, VARIANT*) override {
        std::wstring key;
        for (LPCOLESTR p = name; p && *p; ++p) key += static_cast<wchar_t>(*p);
        keys.push_back(key);
        return S_OK;
    }
    ULONG refs = 1;
    std::vector<std::wstring> keys;
};

// The argument block of SHOW_DIGIT (every parameter a signed 16-bit integer).
inline std::vector<BYTE> Arguments(std::initializer_list<int> values) {
    std::vector<MacroArgument> a;
    for (int v : values) a.push_back(MacroArgument::Integer(v));
    return PackMacroArguments(std::vector<int>(a.size(), 1), a);
}

// The middle of each segment in the 70 x 87 cell, A to G and the point.
inline POINT SegmentMiddle(int segment) {
    static constexpr POINT kMiddles[segments::kSegmentCount] = {{40, 8},  {58, 24}, {51, 63}, {27, 79},
                                                                {10, 62}, {17, 24}, {34, 43}, {62, 79}};
    return kMiddles[segment];
}

class SegmentFixture : public controltest::ControlFixture {
protected:
    using ControlFixture::ControlFixture;

    static std::vector<bool> Levels(IQuorvaneComponentV5Ptr& c) {
        std::vector<bool> v;
        plat::ReadBoolArray(c.SimReadPins().parray, v);
        return v;
    }
    // A macro call as the host makes it: its result, cycles (passed in as 999) and pins.
    struct Call {
        HRESULT hr;
        LONG cycles;
        std::vector<LONG> affected;
    };
    static Call MacroCall(IQuorvaneComponentV5Ptr& c, LONG macro, const std::vector<BYTE>& block) {
        plat::ComVariant params = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray(block)), affected;
        LONG result = 0, cycles = 999;
        Call out{c.Get()->SimMacroCall(macro, params, &result, &affected, &cycles), cycles, {}};
        if (affected.IsArrayOf(VT_I4)) plat::ReadLongArray(affected.parray, out.affected);
        return out;
    }
    static LONG Long(IUnknown* o, const wchar_t* name) { return vb::GetLongProperty(Dispatch(o).Get(), name); }
    static void Put(IUnknown* o, const wchar_t* name, LONG v) { vb::PutLongProperty(Dispatch(o).Get(), name, v); }
    // Within tolerance of the colour, channel by channel.
    static bool Near(COLORREF got, COLORREF want, int tolerance) {
        return std::abs(Red(got) - Red(want)) <= tolerance && std::abs(Green(got) - Green(want)) <= tolerance &&
               std::abs(Blue(got) - Blue(want)) <= tolerance;
    }
};

}  // namespace segtest
