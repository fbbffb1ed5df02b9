#pragma once
// What the seven-segment displays' tests share: a display plug-in loaded as the host loads it,
// SHOW_DIGIT's argument blocks, the pins' levels, a panel site that counts repaints, a bag
// that records the keys in the order written, and where each segment lies in a drawn digit.
#include <initializer_list>
#include <string>
#include <vector>

#include "common/SubStorage.h"
#include "common/TestSupport.h"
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
    // The display saved into a project's sub-storage and loaded into a new one, as the host
    // saves and reopens a project.
    plat::ComPtr<IUnknown> Reloaded(IUnknown* o) {
        const std::wstring file = plat::FromPath(m_projects / "project.qvf");
        {
            qvtest::SubStorage storage = qvtest::SubStorage::Create(file, L"SEG1");
            plat::ComPtr<IPersistStorage> persist;
            persist.QueryFrom(o);
            EXPECT_EQ(persist->Save(storage.Get(), TRUE), S_OK);
            EXPECT_EQ(storage.Commit(), S_OK);
        }
        plat::ComPtr<IUnknown> r = Create();
        qvtest::SubStorage storage = qvtest::SubStorage::Open(file, L"SEG1");
        plat::ComPtr<IPersistStorage> persist;
        persist.QueryFrom(r.Get());
        EXPECT_EQ(persist->Load(storage.Get()), S_OK);
        return r;
    }
    // A new display given a bag of these values (a damaged project's, say).
    plat::ComPtr<IUnknown> LoadedFrom(std::initializer_list<std::pair<const wchar_t*, LONG>> values) {
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        for (auto [key, value] : values) {
            plat::ComBstr name(key);
            plat::ComVariant v = plat::ComVariant::Long(value);
            EXPECT_EQ(bag->Write(name.Get(), &v), S_OK);
        }
        plat::ComPtr<IUnknown> d = Create();
        Control(d.Get())->LoadFromBag(bag.Get());
        return d;
    }
    // The pins first .. first + count - 1 on the port, from bit start up (step 1) or down (-1).
    static void Connect(IQuorvaneComponentV5Ptr& c, LONG first, LONG count, LONG port, LONG start, LONG step) {
        for (LONG i = 0; i < count; ++i) {
            c.PutPort(first + i, port);
            c.PutBit(first + i, start + step * i);
        }
    }
    static LONG Long(IUnknown* o, const wchar_t* name) { return vb::GetLongProperty(Dispatch(o).Get(), name); }
    static void Put(IUnknown* o, const wchar_t* name, LONG v) { vb::PutLongProperty(Dispatch(o).Get(), name, v); }
    // Within tolerance of the colour, channel by channel.
    static bool Near(COLORREF got, COLORREF want, int tolerance) {
        return std::abs(Red(got) - Red(want)) <= tolerance && std::abs(Green(got) - Green(want)) <= tolerance &&
               std::abs(Blue(got) - Blue(want)) <= tolerance;
    }

private:
    qvtest::TempDir m_projects;
};

}  // namespace segtest
