// The icons' port and delay code, through the document's target chip.
#include "document/CBrevantoDoc.h"
#include "model/BVPICDeviceCalcCode.h"
#include "targets/BVPICDevice.h"

// Chooses between the output and input generators by the output flag, using the document's target
// chip. Without a chip nothing is added to out, so the icon contributes no code.
void CBrevantoDoc::GeneratePortCode(std::wstring& out, bool output, bool oneBit, bool masked, DWORD mask,
                                    const PortRef& ref, BVFlowline* macro, const Calculation& calculation, int indent) {
    BVPICDevice* chip = GetDevice();
    if (!chip) return;
    if (output)
        ::GenerateOutputCode(*chip, out, oneBit, masked, mask, ref, macro, calculation, indent);
    else
        ::GenerateInputCode(*chip, out, oneBit, masked, mask, ref, macro, calculation, indent);
}

void CBrevantoDoc::GenerateDelayCode(std::wstring& out, int unit, BVFlowline* macro, const Calculation& calculation,
                                     int indent) {
    BVPICDevice* chip = GetDevice();
    if (!chip) return;
    // Collected apart and appended afterwards, so the code already in out is kept whatever the
    // generator does with its string.
    std::wstring text;
    ::GenerateDelayCode(*chip, text, unit, macro, calculation, indent, false);
    out += text;
}
