// Engine variables made from declaration texts, and chip registers in a running simulation.
#include <gtest/gtest.h>

#include "engine/CompileFixture.h"
#include "model/PortVariable.h"

using namespace compiletest;

namespace {

TEST(PortVariableTest, DeclarationTexts) {
    const struct {
        const wchar_t* text;
        int type;
        bool plainOnly;
        bool ok;
        const wchar_t* name;
        std::vector<std::uint32_t> dims;
    } cases[] = {
        {L"count", VAR_BYTE, false, true, L"count", {}},
        {L"count[0]", VAR_BYTE, false, false, L"count", {}},
        {L"count[x]", VAR_BYTE, false, false, L"count", {}},
        {L"count[4", VAR_BYTE, false, false, L"count", {4}},
        {L"count 4", VAR_BYTE, false, false, L"count", {}},
        {L"name[4][8]", VAR_INT, false, true, L"name", {4, 8}},
        {L"buf[0x10]", VAR_BYTE, false, true, L"buf", {16}},
        {L"big[65535]", VAR_BYTE, false, true, L"big", {65535}},
        {L"big[65536]", VAR_BYTE, false, false, L"big", {}},
        {L"big[4294967295]", VAR_BYTE, false, false, L"big", {}},
        {L"big[1024][1024]", VAR_BYTE, false, true, L"big", {1024, 1024}},
        {L"big[1024][1025]", VAR_BYTE, false, false, L"big", {1024}},
        {L"s", VAR_STRING, false, true, L"s", {20}},
        {L"s[30]", VAR_STRING, false, true, L"s", {30}},
        {L"$PORTB", VAR_BYTE, false, true, L"$PORTB", {}},
        {L"m.x", VAR_BYTE, false, true, L"m.x", {}},
        {L"m.x", VAR_BYTE, true, false, L"m", {}},
        {L"", VAR_BYTE, false, false, L"", {}},
        {L"9x", VAR_BYTE, false, false, L"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        KTE_Var var;
        EXPECT_EQ(MakeEngineValue(var, 0x10000003, c.text, c.type, c.plainOnly), c.ok);
        if (!std::wstring(c.text).empty() && c.text[0] != L'9') {
            EXPECT_EQ(var.GetName(), c.name);
            EXPECT_EQ(var.GetDims(), c.dims);
            EXPECT_EQ(var.GetId(), 0x10000003);
        }
    }
    KTE_Var temp;
    MakeTempEngineValue(temp, 7, VAR_STRING, 30);
    EXPECT_EQ(temp.GetName(), L"");
    EXPECT_EQ(temp.GetDims(), std::vector<std::uint32_t>{30});
    MakeTempEngineValue(temp, 7, VAR_LONG, 3);
    EXPECT_EQ(temp.GetType(), KTE_TYPE_S32);
    EXPECT_EQ(temp.GetDims(), std::vector<std::uint32_t>{3});

    std::unique_ptr<KTE_Var> local = CreatePortVariable(0x20000000, L"Main.x[3]", VAR_UINT16);
    EXPECT_EQ(local->GetName(), L"x");
    EXPECT_EQ(local->GetDims(), std::vector<std::uint32_t>{3});
    EXPECT_EQ(local->GetType(), KTE_TYPE_U16);
}

TEST(PortVariableTest, ChipRegistersReadAndWriteTheRunningPortState) {
    qvtest::TempDir dir;
    BVPICDevice chip;
    ASSERT_EQ(LoadTestChip(chip, dir), 0);
    qvfix::TestDoc doc;
    doc.chip = &chip;

    // Outside a run: nothing is read or written.
    std::unique_ptr<KTE_Var> portB = CreatePortVariable(0x10000000, L"$PORTB", VAR_BYTE, &doc);
    portB->SetValue(0, KTE_Value(std::uint64_t{0x33}));
    EXPECT_EQ(portB->GetUInt64(), 0x33u);

    TestExecContext run(&doc);
    doc.execContext = &run;
    const PortRef wholeB(PortRef::MakeRaw(1, 32, 0));
    run.state.Write(wholeB, 0x125A, 0xFFFFFFFFu);
    // Declaring a register during a run leaves its pins alone.
    std::unique_ptr<KTE_Var> again = CreatePortVariable(0x10000000, L"$PORTB", VAR_BYTE, &doc);
    EXPECT_EQ(run.state.Read(wholeB), 0x125Au);
    EXPECT_EQ(again->GetUInt64(), 0x5Au);
    std::unique_ptr<KTE_Var> byte1 = CreatePortVariable(0x10000001, L"$PORTB1", VAR_BYTE, &doc);
    EXPECT_EQ(byte1->GetUInt64(), 0x12u);

    byte1->SetValue(0, KTE_Value(std::uint64_t{0xAB}));
    EXPECT_EQ(run.state.Read(wholeB), 0xAB5Au);
    again->SetValue(0, KTE_Value(std::uint64_t{0x01}));
    EXPECT_EQ(run.state.Read(wholeB), 0xAB01u);
    // A copy is a plain variable.
    std::unique_ptr<KTE_Var> copy = again->Clone();
    copy->SetValue(0, KTE_Value(std::uint64_t{0x77}));
    EXPECT_EQ(run.state.Read(wholeB), 0xAB01u);
    // A register the chip does not have reads as stored.
    std::unique_ptr<KTE_Var> portZ = CreatePortVariable(0x10000002, L"$PORTZ", VAR_BYTE, &doc);
    EXPECT_EQ(portZ->GetUInt64(), 0u);
}

}  // namespace
