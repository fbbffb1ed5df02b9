// The custom component's first library, QV5_AVR_Custom: the same control as QV5_AVR_Custom2
// under its own class ids, with its own code file, so that a Custom and a Custom2 placed in
// one project each give the C of their own code file.
#include "controls/custom/CustomTexts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

// {BF2A1856-674B-471F-90FD-01D6FE3CDB1C}: the other library's control class, Custom2.
constexpr CLSID kClsidCustom2{0xBF2A1856, 0x674B, 0x471F, {0x90, 0xFD, 0x01, 0xD6, 0xFE, 0x3C, 0xDB, 0x1C}};

class CustomControlTest : public controltest::ControlFixture {
protected:
    CustomControlTest() : ControlFixture(L"QV5_AVR_Custom.so", custom::kClsidCustom) {}
};

TEST_F(CustomControlTest, CustomAndCustom2EachGiveTheirOwnCodeFilesC) {
    ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_Custom2.so")), S_OK);
    plat::ComPtr<IUnknown> first = Create(), second;
    ASSERT_EQ(CoCreateInstance(kClsidCustom2, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, second.OutVoid()), S_OK);
    struct Placed {
        IUnknown* object;
        std::wstring file, description, prefix;
    };
    for (const Placed& p : {Placed{first.Get(), L"QV5_AVR_Custom.c", L"User component 1", L"USER1_"},
                            Placed{second.Get(), L"QV5_AVR_Custom2.c", L"User component 2", L"USER2_"}}) {
        IQuorvaneComponentV5Ptr c(p.object);
        SetTarget(c);
        vb::PutStringProperty(Dispatch(p.object).Get(), L"sValue1", L"beacon");
        EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(p.file));
        EXPECT_EQ(c.GeneralGet(3).bstrVal ? plat::FromBstr(c.GeneralGet(3).bstrVal) : L"", plat::ProgramPath(p.file));
        EXPECT_EQ(c.Description(), p.description);
        EXPECT_EQ(c.MacroCodeOverride(c.DefinesCode()),
                  L"KT_UINT8 " + p.prefix + L"Count = 0;\nstatic const char " + p.prefix + L"Name[] = \"beacon\";\n");
        EXPECT_EQ(c.MacroCode(0), L"\t" + p.prefix + L"Count++;\n");
    }
    GUID page{};
    plat::ComPtr<ISpecifyPropertyPages> pages;
    pages.QueryFrom(first.Get());
    CAUUID ids{};
    ASSERT_EQ(pages->GetPages(&ids), S_OK);
    ASSERT_EQ(ids.cElems, 1u);
    page = ids.pElems[0];
    CoTaskMemFree(ids.pElems);
    EXPECT_EQ(page, custom::kClsidPpgCustom);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
