// The pages of the plug-in's module definition, in its order: the flow-control page and the
// four script pages.
#include "controls/bluetooth/ui/BluetoothPropertyPage.h"
#include "controls/framework/scripts/ui/ScriptPage.h"
#include "controls/framework/ui/PageModule.h"

namespace {

template <int N>
class BluetoothScriptPage final : public NumberedScriptPage<N> {
public:
    // The first heading has no colon.
    explicit BluetoothScriptPage(wxWindow* parent)
        : NumberedScriptPage<N>(parent, L"Bluetooth Script " + std::to_wstring(N) + (N == 1 ? L"" : L":")) {}
};

}  // namespace

QV_CONTROL_PAGES(BluetoothPropertyPage, BluetoothScriptPage<1>, BluetoothScriptPage<2>, BluetoothScriptPage<3>,
                 BluetoothScriptPage<4>)
