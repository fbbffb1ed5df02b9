// The placed components' pins against the ATmega328P: automatic connection, the look-ups by
// port bit, the exchange with the simulated ports around a step, and the digit keys.
#include "components/host/ComponentFixture.h"
#include "controls/framework/MacroArguments.h"
#include "targets/BVPICDevice.h"
#include "targets/PortState.h"

using namespace comptest;

namespace {

TEST_F(ComponentTest, PinsConnectWhereTheyAreFreeAndAreFoundByPortBit) {
    BVComponent* a = Add();
    BVComponent* b = Add();
    EXPECT_TRUE(doc->AutoConnectPins(a));
    // The second wants the same bits: it stays unconnected.
    EXPECT_FALSE(doc->AutoConnectPins(b));
    EXPECT_EQ(b->GetInterface().GetPort(0), -1);
    EXPECT_EQ(a->GetInterface().GetPort(1), 1);  // shares the first pin's port
    EXPECT_EQ(a->GetInterface().GetBit(1), 4);

    int pin = -1, direction = 0;
    EXPECT_EQ(doc->FindComponentOnPin(1, 5, pin, direction), a);
    EXPECT_EQ(pin, 0);
    EXPECT_EQ(direction, 2);
    EXPECT_EQ(doc->FindComponentOnPin(1, 4, pin, direction), a);
    EXPECT_EQ(pin, 1);
    // Searching on after a's pin 1 finds nothing more on that bit.
    EXPECT_EQ(doc->FindComponentOnPin(1, 4, pin, direction, a, 1), nullptr);
    // Bit 8 is not in an eight-bit port's mask; port 9 is not on the chip.
    EXPECT_EQ(doc->FindComponentOnPin(1, 8, pin, direction), nullptr);
    EXPECT_EQ(doc->FindComponentOnPin(9, 0, pin, direction), nullptr);
    EXPECT_EQ(doc->FindComponentOnADCChannel(0, pin), nullptr);  // no analogue components
    EXPECT_EQ(doc->FindComponentOnADCChannel(-1, pin), nullptr);
}

TEST_F(ComponentTest, DrivenPinsReachThePortsAndThePortsReachTheComponents) {
    BVComponent* a = Add();
    BVComponent* b = Add();
    ASSERT_TRUE(doc->AutoConnectPins(a));
    PortState ports(doc->GetDevice()->GetPortCount());

    // The control drives its Led pin high once SetPin(1) ran.
    const auto call = a->GetInterface().SimMacroCall(2, PackMacroArguments({6}, {MacroArgument::Integer(1)}));
    EXPECT_EQ(call.AffectedPins(), (std::vector<LONG>{0}));
    doc->ReadComponentPins(ports);
    EXPECT_TRUE(ports.TestBit(PortRef(1), 5));
    EXPECT_TRUE(ports.GetInputMarks(1) & (1u << 5));
    // Its Sense pin reads from the chip: never driven into the ports.
    EXPECT_FALSE(ports.GetInputMarks(1) & (1u << 4));

    ports.SetBit(PortRef(1), 4);
    doc->WriteComponentPins(ports);
    EXPECT_NE(ControlState(*a).find(L"sense=1"), std::wstring::npos);
    // The unconnected component's pins are written as false.
    EXPECT_NE(ControlState(*b).find(L"sense=0"), std::wstring::npos);
    ports.ClearBit(PortRef(1), 4);
    doc->WriteComponentPins(ports);
    EXPECT_NE(ControlState(*a).find(L"sense=0"), std::wstring::npos);
}

TEST_F(ComponentTest, DigitKeysReachTheMappedComponentDuringARun) {
    BVComponent* a = Add();
    doc->GetKeyMap().SetName(5, L"HOSTTEST(0)");
    doc->GetKeyMap().SetValue(5, 1);
    auto keys = [&] {
        std::vector<std::wstring> out;
        for (const std::wstring& t : ControlLog(*a))
            if (t.rfind(L"Key", 0) == 0) out.push_back(t);
        return out;
    };
    doc->OnSimulatedKeyDown(0x35);  // no run yet
    EXPECT_TRUE(keys().empty());
    ASSERT_TRUE(doc->StartSimulation(true));
    doc->OnSimulatedKeyDown(0x35);
    doc->OnSimulatedKeyUp(0x65);    // the keypad's 5
    doc->OnSimulatedKeyDown(0x36);  // slot 6 is empty
    doc->OnSimulatedKeyDown(0x41);  // not a digit
    EXPECT_EQ(keys(), (std::vector<std::wstring>{L"KeyDown 0", L"KeyUp 0"}));
    doc->StopSimulation();
}

TEST_F(ComponentTest, TargetDataReachesEveryComponentInOrder) {
    BVComponent* a = Add();
    doc->SetupComponentsForTarget();
    std::vector<std::wstring> log;
    for (const std::wstring& t : ControlLog(*a)) {
        if (t.rfind(L"ClockSpeed", 0) == 0 || t.rfind(L"TargetController", 0) == 0 ||
            t.rfind(L"QuorVaneVersion", 0) == 0 || t == L"QvdFilename" || t.rfind(L"PICAnalogueBits", 0) == 0)
            log.push_back(t);
    }
    ASSERT_GE(log.size(), 4u);
    const std::vector<std::wstring> last(log.end() - 4, log.end());
    EXPECT_EQ(last, (std::vector<std::wstring>{L"ClockSpeed " + std::to_wstring(doc->GetClock()),
                                               L"TargetController " + doc->GetDevice()->GetChipName(),
                                               L"QuorVaneVersion 1280", L"QvdFilename"}));
}

}  // namespace

struct PinSetting {
    LONG port, bit;
};

// Components of the test class made as a kind asks ("" digital, "Analogue", "Mandatory"),
// with their two pins set.
class ComponentChipTest : public ComponentTest {
protected:
    BVComponent* AddKind(const char* kind, PinSetting a, PinSetting b) {
        std::unique_ptr<ScopedFailure> set;
        if (*kind) set = std::make_unique<ScopedFailure>("QV_HOSTTEST_KIND", kind);
        BVComponent* c = Add();
        IQuorvaneComponentV5Ptr control = c->GetInterface();
        control.PutPort(0, a.port);
        control.PutBit(0, a.bit);
        control.PutPort(1, b.port);
        control.PutBit(1, b.bit);
        return c;
    }
    static std::vector<LONG> Pins(BVComponent* c) {
        IQuorvaneComponentV5Ptr control = c->GetInterface();
        return {control.GetPort(0), control.GetBit(0), control.GetPort(1), control.GetBit(1)};
    }
};

TEST_F(ComponentChipTest, PinsTheNewChipLacksAreDisconnectedAndTheLastOneIsReported) {
    // The ATtiny85 has port B with bits 0 to 5 and four converter channels.
    struct Case {
        const char* kind;
        PinSetting a, b;
        std::vector<LONG> after;
        UINT text;  // 0: no message
    } cases[] = {
        {"", {1, 5}, {1, 4}, {1, 5, 1, 4}, 0},
        {"", {-1, -1}, {1, 2}, {-1, -1, 1, 2}, 0},
        {"", {3, 2}, {1, 4}, {-1, 2, 1, 4}, 272},  // no port D: the port goes
        {"", {1, 7}, {1, 4}, {1, -1, 1, 4}, 272},  // bit 7 of port B: the bit goes
        {"Analogue", {3, -1}, {-1, -1}, {3, -1, -1, -1}, 0},
        {"Analogue", {4, -1}, {1, -1}, {-1, -1, 1, -1}, 271},  // channel 4 of 4
    };
    int error = 0;
    auto tiny = doc->LoadDevice(L"ATTINY85", error);
    ASSERT_TRUE(tiny);
    for (const Case& c : cases) {
        while (doc->GetComponentCount() > 0) doc->RemoveComponent(doc->GetComponent(0), false);
        BVComponent* component = AddKind(c.kind, c.a, c.b);
        std::wstring message = L"old";
        EXPECT_TRUE(doc->CheckComponentPins(tiny.get(), message)) << c.kind << c.a.port;
        EXPECT_EQ(Pins(component), c.after) << c.kind << c.a.port;
        if (c.text == 0)
            EXPECT_EQ(message, L"") << c.kind << c.a.port;
        else
            EXPECT_EQ(message.rfind(L"[" + std::to_wstring(c.text) + L"]", 0), 0u) << plat::ToUtf8(message);
    }
    PortRef::SetPortLimit(doc->GetDevice()->GetPortCount());
}

TEST_F(ComponentChipTest, AnAnalogueComponentRefusesAChipWithoutConverterAndNothingChanges) {
    BVComponent* digital = AddKind("", {3, 2}, {1, 7});
    BVComponent* analogue = AddKind("Analogue", {1, -1}, {-1, -1});
    EXPECT_FALSE(doc->ChangeTargetChip(L"ATTINY2313"));
    EXPECT_EQ(doc->GetDevice()->GetRequestedName(), L"ATMEGA328P");
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.Saw(281));
    EXPECT_NE(messages.texts[0].find(analogue->FormatName(1)), std::wstring::npos);
    // The digital component that came first keeps pins the refused chip would have cut.
    EXPECT_EQ(Pins(digital), (std::vector<LONG>{3, 2, 1, 7}));

    // Without it the change stands and the cut pin is reported.
    doc->RemoveComponent(analogue, false);
    messages.texts.clear();
    EXPECT_TRUE(doc->ChangeTargetChip(L"ATTINY85"));
    EXPECT_EQ(Pins(digital), (std::vector<LONG>{-1, 2, 1, -1}));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.Saw(272));
}

TEST_F(ComponentChipTest, ARunNamesTheFirstComponentWithAPinItNeedsUnconnected) {
    struct Case {
        const char* kind;
        PinSetting a, b;
        bool connected;
    } cases[] = {
        {"", {-1, -1}, {-1, -1}, true},  // its pins are optional
        {"Mandatory", {1, 5}, {1, 4}, true},    {"Mandatory", {1, 5}, {1, -1}, false},
        {"Mandatory", {-1, 5}, {1, 4}, false},  {"Analogue", {0, -1}, {2, -1}, true},
        {"Analogue", {0, -1}, {-1, -1}, false},
    };
    for (const Case& c : cases) {
        while (doc->GetComponentCount() > 0) doc->RemoveComponent(doc->GetComponent(0), false);
        AddKind("", {1, 0}, {1, 1});
        BVComponent* checked = AddKind(c.kind, c.a, c.b);
        std::wstring text = L"old";
        EXPECT_EQ(doc->CheckComponentConnections(text), c.connected) << c.kind << c.a.port << c.b.bit;
        EXPECT_EQ(text, c.connected ? L"" : L"[282] " + checked->FormatName(1)) << plat::ToUtf8(text);
    }
}
