// The control template on code files of its own: a control made in the test with its library
// path in a temporary folder, so that the code file beside it is the test's.
#include <gtest/gtest.h>

#include <optional>

#include "common/TestSupport.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/TemplateControl.h"
#include "platform/com/ComError.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "tests/controls/framework/CaughtBoxes.h"

namespace {

plat::ModuleLockCount g_locks;

class FixtureControl final : public TemplateControl {
public:
    explicit FixtureControl(const std::wstring& library)
        : TemplateControl(g_locks, library, Identity(), [](int) { return std::wstring(); }) {
        Initialise();
    }
    using ComponentControl::ConverterMask;
    using ComponentControl::Pins;
    using TemplateControl::InstancePrefix;
    using TemplateControl::PortWidth;

private:
    static ControlIdentity Identity() {
        ControlIdentity id;
        id.fixedName = L"Fixture";
        return id;
    }
};

class TemplateControlTest : public ::testing::Test {
protected:
    // The host's profile, which a control reads for its language.
    void SetUp() override {
        plat::RegKey info;
        info.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorvaneV5\\Info");
        info.SetStringValue(L"CurrentProfile", L"QuorvaneV5");
    }
    std::wstring Library() const { return plat::FromPath(dir / "QV5_AVR_Fixture.so"); }
    std::wstring CodePath() const { return plat::FromPath(dir / "QV5_AVR_Fixture.c"); }
    void WriteCode(const std::string& text) { qvtest::WriteAll(dir / "QV5_AVR_Fixture.c", text); }
    // A new control on the code file as it is; null when its creation failed (hr then holds
    // the failure).
    plat::ComPtr<IUnknown> Create(HRESULT* hr = nullptr) {
        auto* control = new FixtureControl(Library());
        plat::ComPtr<IUnknown> object;
        const HRESULT result = control->QueryInterface(IID_IUnknown, object.OutVoid());
        control->Release();
        if (hr) *hr = result;
        return object;
    }
    static FixtureControl* Fixture(IUnknown* o) {
        return static_cast<FixtureControl*>(static_cast<IQuorvaneComponentV5*>(IQuorvaneComponentV5Ptr(o).Get()));
    }
    size_t MissingFileBoxes() const {
        return static_cast<size_t>(
            std::count(boxes.begin(), boxes.end(), L"Error - cannot find C code file:\r\n\r\n" + CodePath()));
    }

    qvtest::TempDir dir;
    controltest::CaughtBoxes caught;
    std::vector<std::wstring>& boxes = caught.texts;
};

const char kMacros[] =
    "[Settings]\nDescription=Fixture part\nMultipleAllowed=True\n"
    "[MacroNames]\nCount=3\n1=Send\n2=Peek\n3=Halt\n"
    "[MacroReturns]\n1=void\n2=Void\n"
    "[MacroIsPrivate]\n3=1\n"
    "[MacroParameters_Send]\nCount=2\n1=Data\n2=Mode\n"
    "[MacroParamTypes_Send]\n1=KT_UINT8\n"
    "/*DefinesCode_Start*/\n#define A 1\n/*DefinesCode_End*/\n"
    "/*Macro_Send_Start*/\n\tfirst();\n/*Macro_Send_End*/\n"
    "/*Macro_Send_Start*/\n\tsecond();\n/*Macro_Send_End*/\n"
    "/*Macro_Peek_Start* /\n\treturn 1;\n/*Macro_Peek_End*/\n"
    "/*macro_Halt_Start*/\n\tfor (;;);\n/*macro_Halt_End*/\n"
    "/*InitialisationCode_Start*/\n/*InitialisationCode_End*/\n"
    "/*InterruptCode_Start*/\n\tisr();\n/*InterruptCode_End*/\n";

// Without a code file every key read says so once and gives its default.
TEST_F(TemplateControlTest, NoCodeFileShowsABoxPerKeyAndAnswersTheDefaults) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(MissingFileBoxes(), 4u);  // IsAnalogue, MultipleAllowed, Description, [Pins] Count
    EXPECT_EQ(c.Description(), L"default");
    EXPECT_FALSE(c.IsAnalogue());
    EXPECT_FALSE(c.MultipleAllowed());
    EXPECT_EQ(c.PinCount(), 0);
    c.PutQuorVaneVersion(1282);
    EXPECT_EQ(MissingFileBoxes(), 5u);
    EXPECT_TRUE(c.MacroNames().empty());
    boxes.clear();
    EXPECT_EQ(c.DefinesCode(), L"");
    ASSERT_EQ(boxes.size(), 2u);  // the missing file, then the failure to open it
    EXPECT_EQ(MissingFileBoxes(), 1u);
}

TEST_F(TemplateControlTest, ThePinsOfTheCodeFileOrTheFillerPin) {
    struct Case {
        const char* pins;
        LONG count;
        std::wstring firstName;
        LONG direction, samePort;
    };
    const Case cases[] = {
        {"[Pins]\nCount=0\n", 0, L"XX", 2, -1},
        {"[Pins]\nCount=-1\n", 0, L"XX", 2, -1},
        {"", 0, L"XX", 2, -1},
        {"[Pins]\nCount=2\n1=Data\n2=Clock\n[PinDirection]\n1=1\n", 2, L"Data", 1, 0},
    };
    for (const Case& k : cases) {
        WriteCode(k.pins);
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        EXPECT_EQ(c.PinCount(), k.count) << k.pins;
        EXPECT_EQ(c.PinName(0), k.firstName) << k.pins;
        EXPECT_EQ(c.Direction(0), k.direction) << k.pins;
        EXPECT_EQ(c.SamePortAsID(0), k.samePort) << k.pins;
        EXPECT_EQ(c.GetPort(0), -1);
        // Every pin of the table, the filler included, must be connected.
        EXPECT_FALSE(c.ConnectedOK());
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        Fixture(o.Get())->SaveToBag(bag.Get());
        EXPECT_EQ(framework::ReadBagLong(bag.Get(), L"Port0", 7), -1) << k.pins;
        EXPECT_EQ(framework::ReadBagLong(bag.Get(), L"Bit0", 7), -1) << k.pins;
        for (LONG pin = 0; pin < std::max<LONG>(k.count, 1); ++pin) {
            c.PutPort(pin, 1);
            c.PutBit(pin, pin);
        }
        EXPECT_TRUE(c.ConnectedOK()) << k.pins;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TemplateControlTest, TheMacroTableAndItsBlocks) {
    WriteCode(kMacros);
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.Description(), L"Fixture part");
    EXPECT_TRUE(c.MultipleAllowed());
    // Before the host's version there is no table: its queries fail, the names are none.
    EXPECT_TRUE(c.MacroNames().empty());
    EXPECT_THROW(c.MacroIsFunction(0), plat::ComError);
    EXPECT_THROW(c.MacroCode(0), plat::ComError);
    EXPECT_THROW(c.SimMacroCall(0, {}), plat::ComError);

    c.PutQuorVaneVersion(1282);
    plat::ComPtr<IDispatch> d;
    d.QueryFrom(o.Get());
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"iVersionMajor"), 5);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"iVersionMinor"), 2);
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"VERSION_STRING"), L"v5.0");
    EXPECT_EQ(c.MacroNames(), (std::vector<std::wstring>{L"Send|Send|void", L"Peek|Peek|Void", L"Halt|Halt|void"}));
    EXPECT_FALSE(c.MacroIsFunction(0));
    EXPECT_TRUE(c.MacroIsFunction(1));  // only "void" exactly returns nothing
    EXPECT_TRUE(c.MacroIsPrivate(2));
    EXPECT_EQ(c.MacroParameters(0), (std::vector<std::wstring>{L"Data|Data|KT_UINT8", L"Mode|Mode|char"}));
    EXPECT_TRUE(c.MacroParameters(1).empty());
    // Two blocks of one name give both bodies; a marker with a trailing blank or in another
    // letter case is none.
    EXPECT_EQ(c.MacroCode(0), L"\tfirst();\n\tsecond();\n");
    EXPECT_EQ(c.MacroCode(1), L"//Error Reading Code For Fixture part::Macro_Peek\r\n");
    EXPECT_EQ(c.MacroCode(2), L"//Error Reading Code For Fixture part::Macro_Halt\r\n");
    EXPECT_EQ(c.MacroCode(9), L"");
    EXPECT_EQ(c.DefinesCode(), L"#define A 1\n");
    // Start-up and interrupt code come with the device file.
    EXPECT_FALSE(c.HasInterrupts());
    c.PutQvdFilename(plat::FromPath(dir / "none.qvd"));
    EXPECT_FALSE(c.HasInitialisation());
    EXPECT_EQ(c.InterruptCode(), L"\tisr();\n");
    EXPECT_EQ(Fixture(o.Get())->PortWidth(), 8);
    EXPECT_EQ(boxes,
              (std::vector<std::wstring>{
                  L"Internal error: PORT_WIDTH is set wrong. Please report this problem to technical support."}));
    boxes.clear();
    EXPECT_EQ(c.SimMacroCall(0, {}).result, 0);
    EXPECT_TRUE(boxes.empty());
    c.SimMacroCall2(0, {});
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Error in <SimMacroCall2>"}));

    // A later count of 0 names no macros while the table made before still answers.
    WriteCode("[MacroNames]\nCount=0\n");
    c.PutQuorVaneVersion(1282);
    EXPECT_TRUE(c.MacroNames().empty());
    EXPECT_TRUE(c.MacroIsFunction(1));
}

TEST_F(TemplateControlTest, KeyValuesAndTheHostsNumbers) {
    WriteCode("[Settings]\nDescription=" + std::string(300, 'd') + "\nIsAnalogue=-1\n");
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.Description(), std::wstring(254, L'd'));
    EXPECT_TRUE(c.IsAnalogue());
    struct Bits {
        LONG given, mask;
    };
    for (const Bits& b : {Bits{10, 65472}, Bits{8, 65280}, Bits{16, 65535}, Bits{20, 65535}, Bits{0, 0}, Bits{-3, 0}}) {
        c.PutPICAnalogueBits(b.given);
        EXPECT_EQ(Fixture(o.Get())->ConverterMask(), b.mask) << b.given;
    }
    // The instance prefix waits for the host's number.
    EXPECT_EQ(Fixture(o.Get())->InstancePrefix(L"ONEWIRE_"), L"ONEWIRE_");
    VARIANT number;
    number.vt = VT_UINT;
    number.uintVal = 12;
    c.GeneralPut(2, number);
    EXPECT_EQ(Fixture(o.Get())->InstancePrefix(L"ONEWIRE_"), L"ONEWIRE_12");
    EXPECT_EQ(c.GeneralGet(3).bstrVal ? plat::FromBstr(c.GeneralGet(3).bstrVal) : L"", CodePath());
    EXPECT_EQ(c.GeneralGet(1).boolVal, VARIANT_FALSE);
    EXPECT_EQ(Fixture(o.Get())->PortWidth(), 0);
}

// A flag that is neither a number nor True/False fails the creation.
TEST_F(TemplateControlTest, AnUnreadableFlagFailsTheCreation) {
    WriteCode("[Settings]\nIsAnalogue=maybe\n");
    HRESULT hr = S_OK;
    EXPECT_EQ(Create(&hr).Get(), nullptr);
    EXPECT_EQ(hr, CTL_E_TYPEMISMATCH);
}

TEST_F(TemplateControlTest, SimulatedPinsAndTheIconFrame) {
    WriteCode("[Pins]\nCount=2\n1=A\n2=B\n[PinValue]\n2=True\n");
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComVariant read = c.SimReadPins();
    ASSERT_EQ(read.vt, VT_ARRAY | VT_BOOL);
    ASSERT_EQ(plat::SafeArrayCount(read.parray), 2u);
    EXPECT_EQ(static_cast<VARIANT_BOOL*>(read.parray->pvData)[1], VARIANT_TRUE);
    c.SimWritePins({true, false});
    EXPECT_TRUE(Fixture(o.Get())->Pins()[0].SimValue);
    EXPECT_FALSE(Fixture(o.Get())->Pins()[1].SimValue);
    EXPECT_THROW(c.SimWritePins({false}), plat::ComError);
    EXPECT_FALSE(Fixture(o.Get())->Pins()[0].SimValue);  // set before the element that is missing

    EXPECT_TRUE(Fixture(o.Get())->Frame().Shown());
    c.StartSimulation();
    EXPECT_FALSE(Fixture(o.Get())->Frame().Shown());
    c.StopSimulation();
    EXPECT_TRUE(Fixture(o.Get())->Frame().Shown());
}

TEST(MacroCodeNames, TheMiddleOfThreeFieldsTheFirstOfTwoTheWholeOfOne) {
    EXPECT_EQ(MacroCodeName(L"Show text|Show|void"), L"Show");
    EXPECT_EQ(MacroCodeName(L"Show|void"), L"Show");
    EXPECT_EQ(MacroCodeName(L"Show"), L"Show");
}

}  // namespace
