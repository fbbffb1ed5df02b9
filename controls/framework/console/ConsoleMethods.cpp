/*
 * Adds the two hexadecimal conversions to a dispatch table. Each handler reads argument 0, returns
 * the error if that fails, and fills in the result only when the caller wants one.
 */
#include "controls/framework/console/ConsoleMethods.h"

#include <string>
#include <vector>

#include "controls/framework/console/ConsoleTexts.h"
#include "platform/com/ComHolders.h"

namespace console {

void AddHexMethods(plat::DispatchMap& table, DISPID& id) {
    table.Add(L"MyHex", id++, [](WORD, std::vector<VARIANT*>& a, VARIANT* r) {
        LONG value = 0;
        const HRESULT hr = plat::DispatchArgLong(a, 0, value);
        if (FAILED(hr)) return hr;
        // Only the low byte is kept: 266 gives "0A".
        if (r) *r = plat::ComVariant::String(MyHex(static_cast<BYTE>(value))).Detach();
        return S_OK;
    });
    table.Add(L"MyHexToInt", id++, [](WORD, std::vector<VARIANT*>& a, VARIANT* r) {
        std::wstring text;
        const HRESULT hr = plat::DispatchArgText(a, 0, text);
        if (FAILED(hr)) return hr;
        // Converted even when no result is wanted, so an invalid text still beeps.
        const std::int16_t value = MyHexToInt(text);
        if (r) {
            VariantInit(r);
            r->vt = VT_I2;
            r->iVal = value;
        }
        return S_OK;
    });
}

}  // namespace console
