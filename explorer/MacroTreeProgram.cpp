#include "explorer/MacroTreeProgram.h"

#include "document/CBrevantoDoc.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVInterruptCmd.h"
#include "model/BVTreeWalk.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

namespace {

class NoProgram : public MacroTreeProgram {
public:
    void PostMainWindowMessage(int, long, long) override {}
    bool HasMainWindow() override { return false; }
};

MacroTreeProgram* g_program = nullptr;

}  // namespace

void SetMacroTreeProgram(MacroTreeProgram* program) {
    g_program = program;
}

MacroTreeProgram& GetMacroTreeProgram() {
    static NoProgram none;
    return g_program ? *g_program : none;
}

void MacroTreeProgram::DeleteMacro(CBrevantoDoc& document, const std::wstring& name) {
    if (name.empty()) return;
    BVCommand* icon = nullptr;
    BVFlowline* caller = nullptr;
    bool called = document.FindMacroCall(name, std::wstring(), &icon, &caller);
    // An interrupt icon that names the macro as its handler counts as a call.
    for (BVCommand* c = called ? nullptr : FindNextCommandInDocument(&document, nullptr, false); c;
         c = FindNextCommandInDocument(&document, c, false))
        if (auto* handler = dynamic_cast<BVInterruptCmd*>(c);
            handler && plat::EqualsNoCase(handler->GetSettings().handlerMacro, name)) {
            called = true;
            icon = c;
            caller = c->GetTopFlowline();
            break;
        }
    if (called) {
        std::wstring message;
        if (icon) {
            message = FormatMessageText(LoadNumberedText(162),
                                        {caller ? caller->GetName() : std::wstring(), icon->GetDescription()});
            if (dynamic_cast<BVInterruptCmd*>(icon))
                message += L"\n\n" + FormatMessageText(LoadNumberedText(179), {name});
        } else {
            message = LoadNumberedText(33590);
        }
        ShowMessageBox(message, MB_OK);
        return;
    }
    if (ShowMessageBox(FormatMessageText(LoadNumberedText(164), {name}), MB_YESNO) == IDYES) document.RemoveMacro(name);
}
