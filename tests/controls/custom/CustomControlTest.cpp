// The custom component's first library, QV5_AVR_Custom: the same control as QV5_AVR_Custom2
// under its own class ids, with its own code file, so that a Custom and a Custom2 placed in
// one project each give the C of their own code file; a value with a quote, a backslash or a
// line end stays the text of the code file's string literal on the chip.
#include "controls/custom/CustomTexts.h"
#include "controls/harness/ChipRun.h"
#include "platform/text/Text.h"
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

// The code file puts value 1 in the string USER1_Name: built by avr-gcc and run, the chip's
// copy holds exactly the typed text, and a value that closes the literal brings no C of its
// own into the program (no interrupt routine, no array Q).
TEST_F(CustomControlTest, AValueInTheCodeFilesLiteralIsTheLiteralsTextOnTheChip) {
    const std::string values[] = {
        "x\"; ISR(_VECTOR(5)) { PORTB = 0XAA; } static const char Q[] = \"",
        "ends in a backslash\\",
        "two\r\nlines\n",
        "it's ??= 100% \\n\t\x01",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        vb::PutStringProperty(Dispatch(o.Get()).Get(), L"sValue1", plat::FromUtf8(value));
        controlcode::ChipRun run;
        run.AddComponent(c, L"1");
        run.Declare("volatile char g_sink;");
        run.Main("\tfor (unsigned i = 0; i < sizeof USER1_Name; ++i) g_sink = USER1_Name[i];");
        ASSERT_TRUE(run.Run()) << run.Log();
        const std::vector<std::uint8_t> bytes = run.Bytes("USER1_Name");
        ASSERT_EQ(bytes.size(), value.size() + 1);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end() - 1), value);
        EXPECT_FALSE(run.Has("__vector_5"));
        EXPECT_FALSE(run.Has("Q"));
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
