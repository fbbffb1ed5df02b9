// The pages of the plug-in's module definition, in its order: the general page and the four
// script pages.
#include "controls/framework/scripts/ui/ScriptPage.h"
#include "controls/framework/ui/PageModule.h"
#include "controls/gsm/ui/GsmGeneralPage.h"

namespace {

template <int N>
class GsmScriptPage final : public NumberedScriptPage<N> {
public:
    explicit GsmScriptPage(wxWindow* parent)
        : NumberedScriptPage<N>(parent, L"AT Command Script " + std::to_wstring(N) + L":") {}
};

}  // namespace

QV_CONTROL_PAGES(GsmGeneralPage, GsmScriptPage<1>, GsmScriptPage<2>, GsmScriptPage<3>, GsmScriptPage<4>)
