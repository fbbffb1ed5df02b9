#pragma once
// A control plug-in of the program folder loaded as the host loads it: registered from its
// library, the image control registered beside it, the host's profile and language written,
// created by class id and given the target data in the host's order; its message boxes are
// caught. A control's tests derive from it with the library's file name and class id.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "components/host/ImageControlRegistration.h"
#include "controls/framework/ComponentControl.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/PropertyAccess.h"
#include "platform/com/ComServer.h"
#include "platform/gfx/CairoDC.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace controltest {

// A bag that notes the keys written to it, in order.
class KeyLog final : public IPropertyBag {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Read(LPCOLESTR, VARIANT*, IErrorLog*) override { return E_INVALIDARG; }
    HRESULT Write(LPCOLESTR name, VARIANT*) override {
        keys.push_back(plat::FromUtf16(name));
        return S_OK;
    }
    std::vector<std::wstring> keys;
};

class ControlFixture : public ::testing::Test {
protected:
    ControlFixture(std::wstring library, const CLSID& clsid) : m_library(std::move(library)), m_clsid(clsid) {}

    void SetUp() override {
        ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(m_library)), S_OK);
        RegisterImageControl(plat::ProgramFolder() + L"/");
        plat::RegKey info;
        info.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorvaneV5\\Info");
        info.SetStringValue(L"CurrentProfile", L"QuorvaneV5");
        info.SetStringValue(L"CurrentLanguage", L"engb");
        m_before = SetControlMessageSink([this](const std::wstring& text, UINT) {
            boxes.push_back(text);
            return 1;
        });
    }
    void TearDown() override {
        SetControlMessageSink(m_before);
        CoFreeUnusedLibraries();
    }

    plat::ComPtr<IUnknown> Create() {
        plat::ComPtr<IUnknown> object;
        EXPECT_EQ(CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()), S_OK);
        return object;
    }

    // The target hand-over for a device file (a chip of the program folder by default) and a
    // clock in hertz.
    static void SetTarget(IQuorvaneComponentV5Ptr& c,
                          const std::wstring& qvd = plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), LONG clock = 16000000) {
        c.PutClockSpeed(clock);
        if (c.IsAnalogue()) c.PutPICAnalogueBits(10);
        c.PutTargetController(L"ATMEGA328P");
        c.PutQuorVaneVersion(5 * 256 + 1);
        c.PutQvdFilename(qvd);
    }
    // A device file of its own: its port width and whether it is an industrial controller.
    static std::wstring DeviceFile(const qvtest::TempDir& dir, int portBits, bool industrial) {
        return DeviceFile(dir, industrial ? "industrial.qvd" : "chip.qvd",
                          {{"PortBits", std::to_string(portBits)}, {"DORNSystem", industrial ? "1" : "0"}});
    }
    // A device file named name in dir: its [Device] keys in order, then its [Defines] lines as
    // Define1, Define2, ... (each written as given, blanks included).
    static std::wstring DeviceFile(const qvtest::TempDir& dir, const std::string& name,
                                   const std::vector<std::pair<std::string, std::string>>& device,
                                   const std::vector<std::string>& defines = {}) {
        std::string text = "[Device]\n";
        for (const auto& [key, value] : device) text += key + "=" + value + "\n";
        if (!defines.empty()) text += "[Defines]\n";
        for (size_t i = 0; i < defines.size(); ++i) text += "Define" + std::to_string(i + 1) + "=" + defines[i] + "\n";
        const std::string path = (dir / name).string();
        qvtest::WriteAll(path, text);
        return plat::FromUtf8(path);
    }
    static void SetInstance(IQuorvaneComponentV5Ptr& c, UINT number) {
        VARIANT instance;
        instance.vt = VT_UINT;
        instance.uintVal = number;
        c.GeneralPut(2, instance);
    }
    static plat::ComPtr<IDispatch> Dispatch(IUnknown* object) {
        plat::ComPtr<IDispatch> d;
        d.QueryFrom(object);
        return d;
    }
    static plat::ComPtr<IQuorvaneViewV5> View(IUnknown* object) {
        plat::ComPtr<IQuorvaneViewV5> v;
        v.QueryFrom(object);
        return v;
    }
    static ComponentControl* Control(IUnknown* object) {
        return static_cast<ComponentControl*>(
            static_cast<IQuorvaneComponentV5*>(IQuorvaneComponentV5Ptr(object).Get()));
    }
    static SIZE Extent(IUnknown* object) {
        SIZE s{-1, -1};
        EXPECT_EQ(View(object)->GetExtent(&s), S_OK);
        return s;
    }
    // The control drawn on white at its extent.
    static std::shared_ptr<plat::Bitmap> Render(IUnknown* object) {
        const SIZE s = Extent(object);
        plat::ImageDC image(std::max<LONG>(s.cx, 1), std::max<LONG>(s.cy, 1), 0xFFFFFF);
        EXPECT_EQ(View(object)->Draw(&image, 0, 0), S_OK);
        image.Flush();
        return image.SharedBitmap();
    }
    static COLORREF ColourAt(const plat::Bitmap& b, int x, int y) { return plat::ColourFromPixel(b.Pixel(x, y)); }
    static int Red(COLORREF c) { return static_cast<int>(c & 0xFF); }
    static int Green(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
    static int Blue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }
    static bool Redraw(IQuorvaneComponentV5Ptr& c) { return c.GeneralGet(1).boolVal != 0; }

    std::vector<std::wstring> boxes;

private:
    std::wstring m_library;
    CLSID m_clsid;
    ControlMessageSink m_before;
};

}  // namespace controltest
