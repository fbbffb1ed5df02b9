// The analogue-input control through its interfaces: identity and the common answers, the
// macro table from its code file, readings across the knob's range, keys and mouse, sizes,
// placeholders, custom images, properties by name and its state in a sub-storage.
#include <cmath>

#include "common/SubStorage.h"
#include "common/TestSupport.h"
#include "controls/framework/ComponentControl.h"
#include "platform/com/ComError.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Persist.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "support/TestLog.h"
#include "tests/controls/adc/AdcFixture.h"

namespace adctest {
namespace {

using plat::ComVariant;

// Drives freshly created analogue-input controls through their component, view, dispatch and
// persist interfaces and compares the answers with values worked out beforehand. Input goes in as
// key presses, mouse messages or properties by name; the result is read back from the simulated
// pin, the macro calls, the extent, the generated code or the properties. Messages the control
// shows gather in boxes, so a case can check that one came or that none did. The macro and
// placeholder cases set the target first, because the macro table is empty until then. The last
// two tests use no fixture, since they check where messages go when nothing collects them.
class AdcControlTest : public AdcFixture {};

// Runs in two phases on one control: the questions before SetTarget must find an empty macro
// table, and the same object must answer fully afterwards. The order matters, because a target set
// earlier would fill the table and the message about it would not appear.
TEST_F(AdcControlTest, AnswersItsIdentityAndLoadsItsMacrosWhenTheTargetIsSet) {
    plat::ComPtr<IUnknown> object = Create();
    IQuorvaneComponentV5Ptr c(object.Get());
    ASSERT_TRUE(c);
    // Before the target: no macros, and asking for a function flag says so.
    EXPECT_TRUE(c.MacroNames().empty());
    // Only this question about the empty table shows a message. MacroIsPrivate just answers false,
    // so the count of boxes stays at 1 here and is still 1 at the end of the port and macro
    // questions.
    EXPECT_FALSE(c.MacroIsFunction(1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Error: <MacroArray> has not been initialised");
    EXPECT_FALSE(c.MacroIsPrivate(1));
    EXPECT_EQ(boxes.size(), 1u);

    SetTarget(c, L"ATMEGA328P", 10);
    // An entry is two names and a return type joined by bars. The position in this list is the
    // macro id used by MacroIsFunction, MacroCode and the SimMacroCall methods, so reordering the
    // code file's macros changes what the ids mean throughout these tests.
    EXPECT_EQ(c.MacroNames(),
              (std::vector<std::wstring>{L"SampleADC|SampleADC|void", L"ReadAsByte|ReadAsByte|KT_UINT8",
                                         L"ReadAsInt|ReadAsInt|KT_SINT16", L"ReadAsVoltage|ReadAsVoltage|KT_FLOAT",
                                         L"ReadAsString|ReadAsString|STRING"}));
    // Macro 0 returns void and so is no function, while macro 4 returns a string. Id 5 is one past
    // the end of the five macros and answers false without a message.
    EXPECT_FALSE(c.MacroIsFunction(0));
    EXPECT_TRUE(c.MacroIsFunction(4));
    EXPECT_FALSE(c.MacroIsFunction(5));
    EXPECT_TRUE(c.MacroParameters(1).empty());
    EXPECT_EQ(c.Description(), L"ADC");
    EXPECT_TRUE(c.MultipleAllowed());
    EXPECT_TRUE(c.IsAnalogue());
    EXPECT_FALSE(c.HasExclusiveInts());
    EXPECT_FALSE(c.HasInitialisation());
    EXPECT_EQ(c.SupportsKeys(), 2);
    // 1280 is 5 * 256 + 0, the major version in the high byte and the minor in the low one; the
    // property page shows the same number as v5.0.0.
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(c.PinCount(), 1);
    EXPECT_EQ(c.PinName(0), L"Analog in");
    EXPECT_EQ(c.Direction(0), 2);
    EXPECT_EQ(c.SamePortAsID(0), -1);
    EXPECT_EQ(c.DesiredPort(0), 0);
    EXPECT_FALSE(c.PortMandatory(0));
    EXPECT_EQ(c.GetPort(0), -1);
    EXPECT_FALSE(c.ConnectedOK());
    // With one pin the only valid index is 0. Reading a port past it throws, whereas PutPort below
    // ignores an index out of range.
    EXPECT_THROW(c.DesiredPort(1), plat::ComError);
    // Port and bit together make the connection. GetPort gave -1 and ConnectedOK false before
    // these two calls; the stray write to pin 5 must not disturb the result.
    c.PutPort(0, 2);
    c.PutBit(0, 0);
    c.PutPort(5, 1);  // out of range: nothing
    EXPECT_TRUE(c.ConnectedOK());
    EXPECT_EQ(c.VNodeCount(), 0);
    // Starts at 7 so that the 0 expected below proves the call wrote the size. The returned array
    // still has one element, so the size and not the array's length tells how much of it counts.
    LONG size = 7;
    EXPECT_EQ(c.VNodeMsgRead(0, size).size(), 1u);
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(c.GeneralGet(1).boolVal);
    EXPECT_EQ(c.GeneralGet(9).vt, VT_I2);
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_ADC.c"));
    EXPECT_NE(c.MacroCode(1).find(L"return (KT_UINT8)"), std::wstring::npos);
    EXPECT_EQ(c.MacroCode(9), L"");
    EXPECT_TRUE(boxes.size() == 1) << plat::ToUtf8(boxes.back());

    // Its one page, named through the platform's interface.
    plat::ComPtr<ISpecifyPropertyPages> specify;
    ASSERT_EQ(specify.QueryFrom(object.Get()), S_OK);
    CAUUID pages;
    // GetPages allocates the array of page ids and hands it to the caller, who has to release it
    // with CoTaskMemFree.
    ASSERT_EQ(specify->GetPages(&pages), S_OK);
    ASSERT_EQ(pages.cElems, 1u);
    EXPECT_EQ(plat::GuidToText(pages.pElems[0]), L"{437B8C70-C10C-48F5-927E-7551E2B8586E}");
    CoTaskMemFree(pages.pElems);
}

// Turns a new control to a known value for each row and reads it in four forms: byte, integer,
// float and text. A fresh object per row matters because Turn adds to the value already there and
// does not set it.
TEST_F(AdcControlTest, ReadingsAcrossTheKnobsRange) {
    struct Row {
        LONG bits;
        int value;
        LONG byte, integer;
        const wchar_t* text;
        float volts;
    };
    // The integers fit value * 2^bits / 100 cut to a whole number, and one less when the division
    // is exact: 99 at 10 bits is 1013.76 and gives 1013, but 50 is exactly 512 and gives 511. The
    // byte follows the same pattern with 256 at any width, so 37 is 94.72 and gives 94. At 16 bits
    // the integer ends at 32767, the top of the signed 16-bit type ReadAsInt returns. The volts
    // are value * 5 / 100, so 37 gives 1.85.
    const Row rows[] = {
        {10, 0, 0, 0, L"0.00", 0.0f},        {10, 1, 2, 10, L"0.05", 0.05f},       {10, 10, 25, 102, L"0.50", 0.5f},
        {10, 37, 94, 378, L"1.85", 1.85f},   {10, 50, 127, 511, L"2.50", 2.5f},    {10, 99, 253, 1013, L"4.95", 4.95f},
        {10, 100, 255, 1023, L"5.00", 5.0f}, {8, 100, 255, 255, L"5.00", 5.0f},    {8, 50, 127, 127, L"2.50", 2.5f},
        {12, 100, 255, 4095, L"5.00", 5.0f}, {16, 100, 255, 32767, L"5.00", 5.0f},
    };
    for (const Row& r : rows) {
        plat::ComPtr<IUnknown> object = Create();
        IQuorvaneComponentV5Ptr c(object.Get());
        SetTarget(c, L"ATMEGA328P", r.bits);
        Turn(c, r.value);
        c.StartSimulation();
        const std::vector<BYTE> none;
        // The whole-number macros 1 and 2 answer through SimMacroCall, the float and the string
        // through SimMacroCall2, which returns a typed variant. The wrong pairing gives an error
        // message, as the next test shows.
        EXPECT_EQ(c.SimMacroCall(1, none).result, r.byte) << r.bits << " bits at " << r.value;
        EXPECT_EQ(c.SimMacroCall(2, none).result, r.integer) << r.bits << " bits at " << r.value;
        const auto volts = c.SimMacroCall2(3, none);
        ASSERT_EQ(volts.value.vt, VT_R4);
        EXPECT_FLOAT_EQ(volts.value.fltVal, r.volts) << r.value;
        const auto text = c.SimMacroCall2(4, none);
        ASSERT_EQ(text.value.vt, VT_BSTR);
        EXPECT_EQ(plat::FromBstr(text.value.bstrVal), r.text) << r.value;
        EXPECT_EQ(text.cycles, 0);
        EXPECT_TRUE(text.affected.IsEmpty());
    }
    EXPECT_TRUE(boxes.empty());
}

// Calls both methods with ids they do not serve: the void macro 0, the ids that belong to the
// other method, and ids outside the table. That makes five messages from the first loop and four
// from the second, and the expected list keeps that order.
TEST_F(AdcControlTest, MacroCallsItDoesNotSimulateShowTheirMessage) {
    plat::ComPtr<IUnknown> object = Create();
    IQuorvaneComponentV5Ptr c(object.Get());
    SetTarget(c, L"ATMEGA328P", 10);
    const std::vector<BYTE> none;
    for (LONG id : {0, 3, 4, 5, -1}) c.SimMacroCall(id, none);
    for (LONG id : {0, 1, 2, 7}) c.SimMacroCall2(id, none);
    std::vector<std::wstring> expected(5, L"Error in <SimMacroCall>");
    expected.insert(expected.end(), 4, L"Error in <SimMacroCall2>");
    EXPECT_EQ(boxes, expected);
}

// Follows the value from the knob to the pin array. Keys change the knob at once, but the array
// catches up only at a refresh while simulating, so a read straight after a key can still show the
// old number.
TEST_F(AdcControlTest, TheValueReachesThePinAtTheNextRefreshWhileSimulating) {
    plat::ComPtr<IUnknown> object = Create();
    IQuorvaneComponentV5Ptr c(object.Get());
    SetTarget(c, L"ATMEGA328P", 10);
    Turn(c, 30);
    // Reads the pins as the host would. SimReadPins also refreshes, so calling this twice in a row
    // can give two different answers.
    auto pins = [&] {
        std::vector<double> v;
        plat::ComVariant a = c.SimReadPins();
        EXPECT_TRUE(a.IsArrayOf(VT_R8));
        plat::ReadDoubleArray(a.parray, v);
        return v;
    };
    EXPECT_EQ(pins(), std::vector<double>{0});  // not simulating: nothing is copied
    c.StartSimulation();
    EXPECT_TRUE(c.IsSimulating());
    EXPECT_EQ(pins(), std::vector<double>{30});
    // Key 0 lowers the value by one, from 30 to 29. The next read still gives 30 and the one after
    // it gives 29.
    c.KeyDown(0);
    c.KeyUp(0);
    // The array holds the value from before this call's refresh.
    EXPECT_EQ(pins(), std::vector<double>{30});
    EXPECT_EQ(pins(), std::vector<double>{29});
    // 29 + 200 would be 229, so the limit is what is seen. The explicit Refresh brings the pin up
    // to date, and the next read shows 100 without the one-call delay.
    Turn(c, 200);
    c.Refresh();
    EXPECT_EQ(pins(), std::vector<double>{100});  // the raise key stops at 100
    // 150 steps down from 100 would pass zero; the lower key stops at 0.
    for (int i = 0; i < 150; ++i) c.KeyDown(0);
    c.Refresh();
    EXPECT_EQ(pins(), std::vector<double>{0});
    c.StopSimulation();
    EXPECT_FALSE(c.IsSimulating());
}

// Presses the left button once at an offset from the centre and checks the value. Positive dy
// points down the screen, as mouse coordinates do.
TEST_F(AdcControlTest, TheKnobFollowsThePointerWithItsDeadZoneAtTheBottom) {
    struct Row {
        int dx, dy, value;
    };
    // The knob is 50 pixels across; its centre is at (25, 25).
    const Row rows[] = {
        {-1, 20, 0},  {1, 20, 100},  {0, 20, 0},    {0, -20, 50}, {-20, 0, 20},   {20, 0, 80},
        {-10, 17, 0}, {10, 17, 100}, {-20, 12, 10}, {20, 12, 90}, {-14, -14, 35},
    };
    // The rows fit an angle measured clockwise from straight down, with 30 degrees left out on
    // both sides of the bottom and the other 300 spread over 0 to 100, rounded. Straight left is
    // 90 degrees, (90 - 30) / 3 = 20; the offset (-20, 12) is about 59 degrees, 9.7, which rounds
    // to 10. Inside the gap the nearer end wins: one pixel to the left gives 0, one to the right
    // gives 100.
    for (const Row& r : rows) {
        plat::ComPtr<IUnknown> object = Create();
        IQuorvaneComponentV5Ptr c(object.Get());
        SetTarget(c, L"ATMEGA328P", 8);
        plat::ComPtr<IQuorvaneViewV5> view = View(object.Get());
        // A new control stands at 0, so a press that yields 0 changes nothing and returns S_FALSE;
        // S_OK reports a changed value.
        EXPECT_EQ(view->OnMouse(QV_WM_LBUTTONDOWN, 25 + r.dx, 25 + r.dy, QV_MK_LBUTTON), r.value ? S_OK : S_FALSE);
        EXPECT_EQ(Value(c), r.value) << r.dx << "," << r.dy;
    }
}

// Counts what the control tells its panel.
class Site final : public IQuorvaneViewSiteV5 {
public:
    // Hands out the object for IUnknown and the site interface only. The out pointer is cleared
    // before the check, as COM expects when the answer is E_NOINTERFACE.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IQuorvaneViewSiteV5::kIid) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Never deletes, because the site lives on the test's stack. The count starts at 1 for the
    // test itself, so a final 1 shows that the control gave back all it took.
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

// Asks the view for its size in pixels. The object must support the view interface, since the
// pointer is used without a check.
SIZE ExtentOf(IUnknown* object) {
    plat::ComPtr<IQuorvaneViewV5> view;
    view.QueryFrom(object);
    SIZE s{};
    view->GetExtent(&s);
    return s;
}

// Sets type, sizes and text flags by name and compares the extent. No target is needed for this,
// as sizes do not depend on the chip.
TEST_F(AdcControlTest, SizeFollowsTypeSizesAndShownTexts) {
    struct Row {
        int type, sizeX, sizeY, slideX, slideY;
        bool value, label;
        SIZE extent;
    };
    // A knob (type 0) takes its height from its width: 80 wide with one text is 80 + 20 = 100
    // high, whatever ADCSizeY says. With a text shown the width is at least 40, so 30 becomes 40.
    // A slider (type 1) is as wide as the wider of scale and thumb, so 30 and 60 give 60. Its
    // height grows when the thumb overhangs the track's ends: a 30-pixel track and a 30-high thumb
    // give 60. Both texts add 40.
    const Row rows[] = {
        {0, 50, 50, 20, 20, false, false, {50, 50}},   {0, 80, 50, 20, 20, true, false, {80, 100}},
        {0, 30, 50, 20, 20, true, false, {40, 50}},    {0, 30, 90, 20, 20, true, true, {40, 70}},
        {1, 50, 50, 20, 20, false, false, {50, 50}},   {1, 50, 50, 20, 30, false, false, {50, 60}},
        {1, 30, 100, 60, 20, false, false, {60, 100}}, {1, 50, 50, 20, 20, true, true, {50, 90}},
        {1, 50, 51, 20, 21, false, false, {50, 52}},
    };
    for (const Row& r : rows) {
        plat::ComPtr<IUnknown> object = Create();
        plat::ComPtr<IDispatch> d = Dispatch(object.Get());
        vb::PutIntegerProperty(d.Get(), L"ADCType", static_cast<std::int16_t>(r.type));
        vb::PutIntegerProperty(d.Get(), L"ADCSizeX", static_cast<std::int16_t>(r.sizeX));
        vb::PutIntegerProperty(d.Get(), L"ADCSizeY", static_cast<std::int16_t>(r.sizeY));
        vb::PutIntegerProperty(d.Get(), L"SlideSizeX", static_cast<std::int16_t>(r.slideX));
        vb::PutIntegerProperty(d.Get(), L"SlideSizeY", static_cast<std::int16_t>(r.slideY));
        vb::PutBooleanProperty(d.Get(), L"ShowVal", r.value);
        vb::PutBooleanProperty(d.Get(), L"ShowLabel", r.label);
        const SIZE e = ExtentOf(object.Get());
        EXPECT_EQ(e.cx, r.extent.cx) << r.type << " " << r.sizeX << "x" << r.sizeY;
        EXPECT_EQ(e.cy, r.extent.cy) << r.type << " " << r.sizeX << "x" << r.sizeY;
    }
}

// First maps single presses to values on new controls, then drags on one control to check when a
// move counts.
TEST_F(AdcControlTest, TheSliderTakesTheHeightOfThePointerOnItsTrack) {
    // Scale 50 high: the track is 30 pixels long from 10 pixels down.
    const struct { int y, value; } rows[] = {{10, 100}, {40, 0}, {25, 50}, {0, 100}, {49, 0}, {13, 90}, {35, 17}};
    // The value is the distance from the track's lower end at 40, over its length of 30: y 13
    // gives 27 / 30 = 90, and y 35 gives 5 / 30 = 16.7, rounded to 17. Above 10 and below 40 the
    // value stays at 100 and 0.
    for (const auto& r : rows) {
        plat::ComPtr<IUnknown> object = Create();
        IQuorvaneComponentV5Ptr c(object.Get());
        vb::PutIntegerProperty(Dispatch(object.Get()).Get(), L"ADCType", 1);
        plat::ComPtr<IQuorvaneViewV5> view = View(object.Get());
        view->OnMouse(QV_WM_LBUTTONDOWN, 25, r.y, QV_MK_LBUTTON);
        EXPECT_EQ(Value(c), r.value) << r.y;
    }
    // Dragging: moves with the button held follow, a move without it or after the release does not.
    plat::ComPtr<IUnknown> object = Create();
    IQuorvaneComponentV5Ptr c(object.Get());
    vb::PutIntegerProperty(Dispatch(object.Get()).Get(), L"ADCType", 1);
    plat::ComPtr<IQuorvaneViewV5> view = View(object.Get());
    Site site;
    view->SetViewSite(&site);
    EXPECT_EQ(view->OnMouse(QV_WM_MOUSEMOVE, 25, 25, QV_MK_LBUTTON), S_FALSE);    // no press yet
    // S_FALSE only says that the value did not change. The press still starts the drag, or the
    // next move would be ignored as the one before it was.
    EXPECT_EQ(view->OnMouse(QV_WM_LBUTTONDOWN, 25, 40, QV_MK_LBUTTON), S_FALSE);  // 0 already
    // x 200 lies far outside the 50-pixel control, yet the drag goes on: once the button is down
    // only the height counts, and y 25 gives 50.
    EXPECT_EQ(view->OnMouse(QV_WM_MOUSEMOVE, 200, 25, QV_MK_LBUTTON), S_OK);
    EXPECT_EQ(Value(c), 50);
    // The release comes at y 10, which would mean 100 if it set the value. It only ends the drag,
    // so the value remains 50.
    EXPECT_EQ(view->OnMouse(QV_WM_LBUTTONUP, 25, 10, 0), S_FALSE);
    EXPECT_EQ(view->OnMouse(QV_WM_MOUSEMOVE, 25, 10, QV_MK_LBUTTON), S_FALSE);
    EXPECT_EQ(Value(c), 50);
    // Five mouse messages, one change of value, one repaint: the messages that returned S_FALSE
    // did not ask for any.
    EXPECT_EQ(site.repaints, 1);
    // The site must be detached before it goes out of scope, or the control would keep a pointer
    // to a dead stack object.
    view->SetViewSite(nullptr);
    EXPECT_EQ(site.refs, 1u);
}

// Properties reached through IDispatch convert their values as a Basic host expects, and the site
// hears of a new size only when the number differs from the old one.
TEST_F(AdcControlTest, PropertiesByNameAreCoercedAndResizeOnlyWhenTheyChange) {
    plat::ComPtr<IUnknown> object = Create();
    plat::ComPtr<IDispatch> d = Dispatch(object.Get());
    plat::ComPtr<IQuorvaneViewV5> view = View(object.Get());
    Site site;
    view->SetViewSite(&site);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"ADCSizeX"), 50);
    vb::PutIntegerProperty(d.Get(), L"ADCSizeX", 50);
    EXPECT_EQ(site.resizes, 0);
    // The name matches in any letter case, and the text is read as a number despite the blanks
    // around it.
    vb::PutProperty(d.Get(), L"adcsizex", ComVariant::String(L" 60 "));
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"ADCSizeX"), 60);
    EXPECT_EQ(site.resizes, 1);
    // A fraction is accepted for an Integer property and stored as a whole number: 12.5 becomes
    // 12, not 13.
    vb::PutProperty(d.Get(), L"AcqTime", ComVariant::Double(12.5));
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"AcqTime"), 12);
    // One refusal per cause: 40000 is above 32767, the largest Integer; two texts do not convert
    // to their types; and ConverterType can be read but not set, so even a value of the right type
    // fails.
    const struct {
        const wchar_t* name;
        ComVariant value;
        HRESULT error;
    } refused[] = {
        {L"ADCSizeX", ComVariant::Long(40000), CTL_E_OVERFLOW},
        {L"VRefVolts", ComVariant::String(L"five"), CTL_E_TYPEMISMATCH},
        {L"ShowVal", ComVariant::String(L"maybe"), CTL_E_TYPEMISMATCH},
        {L"ConverterType", ComVariant::Short(1), DISP_E_MEMBERNOTFOUND},
    };
    for (const auto& r : refused) {
        try {
            vb::PutProperty(d.Get(), r.name, r.value);
            // Reached only when the put did not throw; without it a wrongly accepted value would
            // let the test pass.
            ADD_FAILURE() << plat::ToUtf8(r.name) << " took the value";
        } catch (const plat::ComError& e) {
            EXPECT_EQ(e.Error(), r.error) << plat::ToUtf8(r.name);
        }
    }
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"ADCSizeX"), 60);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"ConverterType"), 0);
    vb::PutStringProperty(d.Get(), L"ADCLabel", L"Gain");
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"ADCLabel"), L"Gain");
    EXPECT_FALSE(vb::GetBooleanProperty(d.Get(), L"ShowLabel"));  // the page sets it, not the name
    view->SetViewSite(nullptr);
}

// Expands a template holding the known placeholders, with %a twice to show that repeats are
// replaced too. The bars keep the parts apart, so a wrong value shows at its own position.
TEST_F(AdcControlTest, PlaceholdersTakeTheInstancePinAndSettings) {
    plat::ComPtr<IUnknown> object = Create();
    IQuorvaneComponentV5Ptr c(object.Get());
    SetTarget(c, L"ATMEGA328P", 10);
    SetInstance(c, 3);
    vb::PutIntegerProperty(Dispatch(object.Get()).Get(), L"VRefVolts", 330);
    const std::wstring code = L"%a|%b|%c|%d|%e|%f|%x|%y|%a";
    // Without a pin, %b becomes 0 followed by an #error line, so the generated C still has a
    // number but cannot be compiled unnoticed. The line breaks around the directive are needed
    // because a preprocessor directive has to stand on a line of its own.
    EXPECT_EQ(c.MacroCodeOverride(code),
              L"ADC_3|0\r\n#error \"Error: ADC pin not connected\"\r\n|40|3|0|330|dummy|dummy|ADC_3");
    c.PutPort(0, 4);
    c.PutBit(0, 0);
    EXPECT_EQ(c.MacroCodeOverride(code), L"ADC_3|4|40|3|0|330|dummy|dummy|ADC_3");

    // On the industrial controller the channel is the pin's bit, and the module number
    // (the wide port's value) is split into its high and low byte.
    qvtest::TempDir dir;
    qvtest::WriteAll(dir / "ms.qvd", std::string("[Device]\r\nDORNSystem=1\r\nPortBits=8\r\n"));
    // Naming another definition file is enough to switch the running control to the other
    // expansion rules; instance and settings stay as they were.
    c.PutQvdFilename(plat::FromPath(dir / "ms.qvd"));
    const struct {
        LONG port, bit;
        const wchar_t* text;
    } rows[] = {
        {65536 + 0x0203, 1, L"ADC_3|1|40|3|0|330|2|3|ADC_3"},
        {5, 2, L"ADC_3|2|40|3|0|330|0|5|ADC_3"},
        {-1, 0,
         L"ADC_3|0\r\n#error \"Error: ADC pin not connected\"\r\n|40|3|0|330|"
         L"dummy\r\n#error \"Error: Module must be defined for ADC\"\r\n|dummy|ADC_3"},
    };
    for (const auto& r : rows) {
        c.PutPort(0, r.port);
        c.PutBit(0, r.bit);
        EXPECT_EQ(c.MacroCodeOverride(code), r.text) << r.port;
    }
    // A value holding its own placeholder is put in once per occurrence.
    EXPECT_EQ(ReplacePlaceholders(L"%a-%a", {{L"%a", L"[%a]"}, {L"%b", L"x"}}), L"[%a]-[%a]");
    EXPECT_EQ(ReplacePlaceholders(L"%b%b", {{L"%b", L""}}), L"");
}

// Feeds slot texts of the form number;path, first malformed ones, then good ones in falling slot
// order.
TEST_F(AdcControlTest, CustomImagesGoIntoTheirSlots) {
    plat::ComPtr<IUnknown> object = Create();
    IQuorvaneComponentV5Ptr c(object.Get());
    c.WriteCustomImages(0, L"7;/pictures/a.png");
    c.WriteCustomImages(0, L";/pictures/a.png");
    c.WriteCustomImages(0, L"no slot");
    c.WriteCustomImages(0, L"2;");
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Custom image index error", L"Custom image file path not recognised",
                                                L"Custom image file path not recognised"}));
    // None of the refused texts left a path behind, so the list is still empty.
    EXPECT_EQ(c.ReadCustomImages(0), L"");
    // The first argument does not choose the slot; the number in the text does. Here 5 is passed
    // and slot 3 is filled.
    c.WriteCustomImages(5, L"3;/pictures/scale.png");
    EXPECT_EQ(c.ReadCustomImages(0), L"3;/pictures/scale.png");
    EXPECT_EQ(c.ReadCustomImages(1), L"");
    // The slot number is read leniently: the blank is skipped and 1.4 counts as 1. Reading back
    // then goes through the filled slots in slot order, so the new slot 1 comes first and slot 3
    // moves to index 1.
    c.WriteCustomImages(0, L" 1.4;/pictures/ring.png");
    EXPECT_EQ(c.ReadCustomImages(0), L"1;/pictures/ring.png");
    EXPECT_EQ(c.ReadCustomImages(1), L"3;/pictures/scale.png");
    EXPECT_EQ(vb::GetStringProperty(Dispatch(object.Get()).Get(), L"PathImgScaleS"), L"/pictures/scale.png");
}

// Saves one control, loads a second from the same file, then loads a third from a bag with bad
// values. What the file lacks or cannot give must end in the defaults.
TEST_F(AdcControlTest, StateGoesIntoTheSubStorageAndDamagedValuesFallBack) {
    qvtest::TempDir dir;
    const std::wstring file = plat::FromPath(dir / "project.qvf");
    {
        plat::ComPtr<IUnknown> object = Create();
        IQuorvaneComponentV5Ptr c(object.Get());
        plat::ComPtr<IDispatch> d = Dispatch(object.Get());
        vb::PutIntegerProperty(d.Get(), L"ADCType", 1);
        vb::PutIntegerProperty(d.Get(), L"ADCSizeY", 120);
        vb::PutIntegerProperty(d.Get(), L"VRefVolts", 330);
        vb::PutBooleanProperty(d.Get(), L"ShowVal", true);
        vb::PutStringProperty(d.Get(), L"ADCLabel", L"Gain");
        c.PutPort(0, 2);
        c.PutBit(0, 0);
        Turn(c, 40);
        qvtest::SubStorage storage = qvtest::SubStorage::Create(file, L"ADC1");
        plat::ComPtr<IPersistStorage> persist;
        persist.QueryFrom(object.Get());
        // Save writes into the sub-storage only; the Commit after it puts the data into the file.
        // The surrounding block then releases control and storage before the file is opened again.
        ASSERT_EQ(persist->Save(storage.Get(), TRUE), S_OK);
        ASSERT_EQ(storage.Commit(), S_OK);
    }
    plat::ComPtr<IUnknown> object = Create();
    IQuorvaneComponentV5Ptr c(object.Get());
    qvtest::SubStorage storage = qvtest::SubStorage::Open(file, L"ADC1");
    plat::ComPtr<IPersistStorage> persist;
    persist.QueryFrom(object.Get());
    ASSERT_EQ(persist->Load(storage.Get()), S_OK);
    plat::ComPtr<IDispatch> d = Dispatch(object.Get());
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"ADCType"), 1);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"ADCSizeY"), 120);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"VRefVolts"), 330);
    EXPECT_TRUE(vb::GetBooleanProperty(d.Get(), L"ShowVal"));
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"ADCLabel"), L"Gain");
    // Differs from setting the name as a property, which leaves ShowLabel false: loading a name
    // turns the label on.
    EXPECT_TRUE(vb::GetBooleanProperty(d.Get(), L"ShowLabel"));  // a saved name shows
    EXPECT_EQ(c.GetPort(0), 2);
    EXPECT_EQ(Value(c), 0);  // the value is not saved

    // A bag from a damaged file: a size beyond an Integer, a type that is no number, no pins.
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    // Writes one named value into the bag. Its ASSERT ends only this lambda, not the test.
    auto put = [&](const wchar_t* name, ComVariant v) {
        plat::ComBstr key(name);
        ASSERT_EQ(bag->Write(key.Get(), &v), S_OK);
    };
    put(L"ADCSizeX", ComVariant::Long(70000));
    put(L"ADCType", ComVariant::String(L"slider"));
    put(L"SlideSizeY", ComVariant::Long(-5));
    put(L"KnobName", ComVariant::String(L""));
    plat::ComPtr<IUnknown> fresh = Create();
    IQuorvaneComponentV5Ptr f(fresh.Get());
    // Connects the pin first, so the -1 expected later shows that loading a bag without pins
    // clears the connection and does not just leave it alone.
    f.PutPort(0, 3);
    // LoadFromBag is not reached through an interface, so the pointer is cast down to the
    // framework class. That works only for an object of that class living in the same process.
    static_cast<ComponentControl*>(static_cast<IQuorvaneComponentV5*>(f.Get()))->LoadFromBag(bag.Get());
    plat::ComPtr<IDispatch> fd = Dispatch(fresh.Get());
    EXPECT_EQ(vb::GetIntegerProperty(fd.Get(), L"ADCSizeX"), 50);
    EXPECT_EQ(vb::GetIntegerProperty(fd.Get(), L"ADCType"), 0);
    // -5 fits an Integer and is kept, unlike 70000, which is beyond the range and falls back to
    // 50. Range here means the type's range, not a sensible size.
    EXPECT_EQ(vb::GetIntegerProperty(fd.Get(), L"SlideSizeY"), -5);
    EXPECT_FALSE(vb::GetBooleanProperty(fd.Get(), L"ShowLabel"));
    EXPECT_EQ(f.GetPort(0), -1);
    // A negative thumb draws and sizes without failing.
    vb::PutIntegerProperty(fd.Get(), L"ADCType", 1);
    EXPECT_EQ(ExtentOf(fresh.Get()).cy, 50);
}

}  // namespace
}  // namespace adctest

namespace adctest {
namespace {

// Without a sink of the host's, a control's message goes to the main program's message
// box, which in batch mode writes it to the test log and answers at once.
TEST(AdcMessagesTest, InBatchModeAControlsMessageIsLoggedNotShown) {
    ASSERT_EQ(plat::RegisterServer(LibraryPath()), S_OK);
    WriteHostLanguage();
    int shown = 0;
    // Counts the boxes that would really be shown. Only the call made after batch mode ends may
    // raise the count to 1.
    SetMessageBoxHook([&](const std::wstring&, UINT, UINT) { return ++shown, IDOK; });
    KT_ATE::ClearUnwrittenLog();
    KT_ATE::SetRunning(true);
    {
        // The inner block releases the control while batch mode is still on, so the library is no
        // longer in use when CoFreeUnusedLibraries runs.
        plat::ComPtr<IUnknown> object;
        ASSERT_EQ(CoCreateInstance(kClsidADC, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()), S_OK);
        IQuorvaneComponentV5Ptr c(object.Get());
        c.WriteCustomImages(0, L"9;/pictures/x.png");
    }
    KT_ATE::SetRunning(false);
    // Outside batch mode the box is shown through the program's hook.
    EXPECT_EQ(ControlMessageBox(L"shown", MB_OK), IDOK);
    SetMessageBoxHook(nullptr);
    CoFreeUnusedLibraries();
    EXPECT_EQ(shown, 1);
    EXPECT_NE(KT_ATE::GetUnwrittenLog().find(L"AfxMessageBox: Custom image index error"), std::wstring::npos)
        << plat::ToUtf8(KT_ATE::GetUnwrittenLog());
    KT_ATE::ClearUnwrittenLog();
}

// Setting a sink returns the one before it, which lets callers nest: keep the old sink, put it
// back later. The answer of the sink, here IDCANCEL, is what the caller of ControlMessageBox
// receives.
TEST(AdcMessagesTest, TheHostsSinkTakesEveryMessageUntilItIsRemoved) {
    std::vector<std::pair<std::wstring, UINT>> got;
    ControlMessageSink before = SetControlMessageSink([&](const std::wstring& text, UINT type) {
        got.emplace_back(text, type);
        return IDCANCEL;
    });
    EXPECT_EQ(ControlMessageBox(L"first", MB_ICONINFORMATION), IDCANCEL);
    // Restoring returns the sink set above, hence the check that it is not empty. The second
    // message then goes to the hook, which also requires that no other sink was in place when the
    // test began.
    ControlMessageSink mine = SetControlMessageSink(before);
    EXPECT_TRUE(static_cast<bool>(mine));
    int shown = 0;
    SetMessageBoxHook([&](const std::wstring&, UINT, UINT) { return ++shown, IDOK; });
    EXPECT_EQ(ControlMessageBox(L"second"), IDOK);
    SetMessageBoxHook(nullptr);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, L"first");
    EXPECT_EQ(got[0].second, MB_ICONINFORMATION);
    EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace adctest
