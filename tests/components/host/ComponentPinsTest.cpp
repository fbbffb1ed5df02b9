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
