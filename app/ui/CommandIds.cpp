/*
 * Passes numbers below 0x7FFF through unchanged both ways; 0xE100 goes by the XRC name cmd57600,
 * and a name without a number up to 0xFFFF gives 0.
 */
#include "app/ui/CommandIds.h"

#include <wx/xrc/xmlres.h>

int WxIdOf(UINT command) {
    if (command < 0x7FFF) return static_cast<int>(command);
    return wxXmlResource::GetXRCID(wxString::Format("cmd%u", command));
}

UINT CommandOf(int wxId) {
    if (wxId >= 0 && wxId < 0x7FFF) return static_cast<UINT>(wxId);
    const wxString name = wxXmlResource::FindXRCIDById(wxId);
    unsigned long value = 0;
    if (!name.StartsWith("cmd") || !name.Mid(3).ToULong(&value) || value > 0xFFFF) return 0;
    return static_cast<UINT>(value);
}
