// The one-wire bus and the custom components in the running program as a new user meets them:
// each placed from its category's drop-down, the bus connected to PORTB bit 2 in the pin
// dialog, the CRC and a custom value chosen on their pages, their macros called by icons in
// a run that shows no message box, the HEX built, the project saved and opened again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "controls/custom/CustomTexts.h"
#include "controls/custom2/Custom2Texts.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/onewire/One_WireTexts.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVTreeWalk.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;

class OneWireCustomControlProgramTest : public apptest::ControlProgramFixture {
protected:
    // The categories of the components toolbar (language texts).
    static constexpr UINT kCommunication = 661, kMiscellaneous = 666;

    // A global of the running program, -1 while there is none.
    // The text box of a page by its name, given a text as the user types it.
    static bool Type(PropertyFrame& frame, const char* box, const std::wstring& text) {
        auto* edit = dynamic_cast<pagewidgets::TextBox*>(wxWindow::FindWindowByName(box, &frame));
        if (!edit) return false;
        edit->SetText(text);
        return true;
    }
};

TEST_F(OneWireCustomControlProgramTest, TheBusAndTheCustomComponentsArePlacedRunBuiltAndKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* bus = Place(*doc, kCommunication, onewire::kClsidOne_Wire);
    ASSERT_NE(bus, nullptr);
    BVComponent* first = Place(*doc, kMiscellaneous, custom::kClsidCustom);
    ASSERT_NE(first, nullptr);
    BVComponent* second = Place(*doc, kMiscellaneous, custom2::kClsidCustom2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(bus->GetInterface().PinCount(), 1);
    EXPECT_EQ(first->GetInterface().PinCount(), 0);
    Connect(*doc, bus, {{0, qvexamples::kPortB, 2}});
    EXPECT_EQ(bus->GetInterface().GetPort(0), qvexamples::kPortB);
    EXPECT_EQ(bus->GetInterface().GetBit(0), 2);

    ASSERT_TRUE(OpenPages(*doc, bus, [](PropertyFrame& frame) {
        auto* crc = dynamic_cast<pagewidgets::CheckBox*>(wxWindow::FindWindowByName("chkUseCRC", &frame));
        if (!crc) return false;
        crc->SetValue(true);
        return true;
    }));
    EXPECT_TRUE(vb::GetBooleanProperty(Control(bus).Get(), L"UseCRC"));
    ASSERT_TRUE(OpenPages(*doc, first, [](PropertyFrame& frame) {
        return Type(frame, "txtLabel0", L"name") && Type(frame, "txtValue0", L"beacon");
    }));
    EXPECT_EQ(vb::GetStringProperty(Control(first).Get(), L"sValue1"), L"beacon");
    EXPECT_EQ(vb::GetStringProperty(Control(first).Get(), L"sLabel1"), L"name");

    // Every turn: a reset of the bus into p, a byte written and one read into b, each custom
    // component's macros, and the count n of turns.
    qvexamples::Global(*doc, L"n", VAR_BYTE);
    qvexamples::Global(*doc, L"p", VAR_BYTE);
    qvexamples::Global(*doc, L"b", VAR_BYTE);
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    CallMacro(body, bus, L"OW_Reset", {}, L"p");
    CallMacro(body, bus, L"OW_WriteByte", {L"204"});
    CallMacro(body, bus, L"OW_ReadByte", {}, L"b");
    CallMacro(body, first, L"Count");
    CallMacro(body, second, L"Add", {L"n"});
    CallMacro(body, second, L"Read", {}, L"b");
    qvexamples::Calc(body, {L"n = n + 1"});
    messages.clear();
    EXPECT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"n") >= 20; })) << "n " << Global(*doc, L"n") << Messages();
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "bus-custom.qvf", why)) << why;
    const std::vector<std::wstring> names = {bus->FormatName(1), first->FormatName(1), second->FormatName(1)};
    doc = SaveAndReopen(*doc, "bus-custom.qvf");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetComponentCount(), 3);
    BVComponent* busAgain = doc->FindComponent(names[0]);
    BVComponent* firstAgain = doc->FindComponent(names[1]);
    ASSERT_TRUE(busAgain && firstAgain && doc->FindComponent(names[2]));
    EXPECT_EQ(busAgain->GetInterface().GetPort(0), qvexamples::kPortB);
    EXPECT_EQ(busAgain->GetInterface().GetBit(0), 2);
    EXPECT_TRUE(vb::GetBooleanProperty(Control(busAgain).Get(), L"UseCRC"));
    EXPECT_EQ(vb::GetStringProperty(Control(firstAgain).Get(), L"sValue1"), L"beacon");
    EXPECT_EQ(vb::GetStringProperty(Control(firstAgain).Get(), L"sLabel1"), L"name");
    EXPECT_EQ(vb::GetStringProperty(Control(firstAgain).Get(), L"sValue2"), L"");
    std::vector<std::wstring> calls;
    for (BVCommand* icon = doc->GetFirstMacro()->GetFirstCommand(); icon;
         icon = GetNextCommand(icon, nullptr, kWalkAll))
        if (auto* call = dynamic_cast<BVMacroCallCmd*>(icon); call && call->IsComponentCall())
            calls.push_back(call->GetComponentName() + L"." + call->GetMacroName());
    EXPECT_EQ(calls, (std::vector<std::wstring>{names[0] + L".OW_Reset", names[0] + L".OW_WriteByte",
                                                names[0] + L".OW_ReadByte", names[1] + L".Count", names[2] + L".Add",
                                                names[2] + L".Read"}));
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace
