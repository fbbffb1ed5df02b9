#include "model/BVPortSelection.h"

#include "model/BVOperand.h"
#include "model/Calculation.h"
#include "model/ValidatorData.h"
#include "model/Variable.h"
#include "platform/archive/Archive.h"
#include "support/BitAndCLiteral.h"
#include "targets/BVPICDevice.h"

void BVPortSelection::Serialize(plat::Archive& ar, Calculation& expression, const wchar_t* grammar) {
    BVOperand operand;
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(singleBit ? 1 : 0) << port.GetRaw(true) << static_cast<LONG>(masked ? 1 : 0) << mask;
        operand.SetText(expression.GetText());
        operand.Serialize(ar);
        return;
    }
    LONG single = 0, isMasked = 0;
    DWORD raw = 0;
    ar >> single >> raw >> isMasked >> mask;
    singleBit = single != 0;
    port.Set(raw, false);
    masked = isMasked != 0;
    operand.Serialize(ar);
    expression.SetText(operand.GetText(), grammar);
}

std::wstring BVPortSelection::GetPlaceText(BVPICDevice* chip) const {
    if (singleBit)
        return std::wstring(1, port.GetPortLetter()) +
               std::to_wstring(port.GetShift() + HighestSetBit(static_cast<std::int32_t>(mask)));
    return chip ? chip->GetPortName(port) : std::wstring();
}

bool BVPortSelection::FitsChip(BVPICDevice* chip) const {
    if (!chip || port.GetIndex() >= chip->GetPortCount()) return false;
    const DWORD pins = chip->GetPortMask(port);
    if (singleBit || masked) return (mask & ~pins) == 0;
    return pins != 0;
}

void BVPortSelection::FillPortRecord(ValidatorData& record, BVPICDevice* chip) const {
    record.grammar = L"@lval";
    record.text = L"$" + (chip ? chip->GetPortName(port) : std::wstring());
    record.checks |= kValNonEmpty | kValChipName;
    record.settings |= kValNonEmpty | kValChipName;
}

void BVPortSelection::TakePortRecord(const ValidatorData& record, BVPICDevice* chip) {
    if (!chip || record.text == L"$" + chip->GetPortName(port)) return;
    std::wstring name;
    int position = 0;
    DWORD byteMask = 0;
    ParseChipVariableName(record.text, name, position, byteMask);
    const bool byteGiven = byteMask != 0xFFFFFFFFu;
    port = byteGiven ? chip->ParsePortByte(name, position / 8) : chip->ParsePortRef(name);
}

void BVPortSelection::TakeFirstPortOf(BVPICDevice* chip) {
    if (!chip || FitsChip(chip)) return;
    for (int i = 0; i < chip->GetPortCount(); ++i) {
        const PortRef ref(static_cast<DWORD>(i));
        if (chip->GetPortName(ref).empty()) continue;
        *this = BVPortSelection{};
        port = ref;
        return;
    }
}
