// The icons' port and delay code, through the document's target chip.
#include "document/CBrevantoDoc.h"
#include "targets/BVPICDevice.h"

void CBrevantoDoc::GeneratePortCode(std::wstring& out, bool output, bool oneBit, bool masked, DWORD mask,
                                    const PortRef& ref, BVFlowline* macro, const Calculation& calculation,
                                    int indent) {
    BVPICDevice* chip = GetDevice();
    if (!chip) return;
    if (output)
        chip->GenerateOutputCode(out, oneBit, masked, mask, ref, macro, calculation, indent);
    else
        chip->GenerateInputCode(out, oneBit, masked, mask, ref, macro, calculation, indent);
}

void CBrevantoDoc::GenerateDelayCode(std::wstring& out, int unit, BVFlowline* macro, const Calculation& calculation,
                                     int indent) {
    BVPICDevice* chip = GetDevice();
    if (!chip) return;
    std::wstring text;
    chip->GenerateDelayCode(text, unit, macro, calculation, indent, false);
    out += text;
}
