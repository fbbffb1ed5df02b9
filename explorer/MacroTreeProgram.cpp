/*
 * Holds the one installed program for the whole process and falls back to an object that posts
 * nothing, so callers need no null test.
 */
#include "explorer/MacroTreeProgram.h"

#include "document/CBrevantoDoc.h"

namespace {

class NoProgram : public MacroTreeProgram {
public:
    void PostMainWindowMessage(int, long, long) override {}
    bool HasMainWindow() override { return false; }
};

MacroTreeProgram* g_program = nullptr;

}  // namespace

// The pointer is not owned: the program must outlive its use here, or be taken out again with
// null.
void SetMacroTreeProgram(MacroTreeProgram* program) {
    g_program = program;
}

bool HasMacroTreeProgram() {
    return g_program != nullptr;
}

MacroTreeProgram& GetMacroTreeProgram() {
    static NoProgram none;
    return g_program ? *g_program : none;
}

// Removes the macro at once, without asking; an installed program overrides this to put its dialog
// first.
void MacroTreeProgram::DeleteMacro(CBrevantoDoc& document, const std::wstring& name) {
    document.DeleteMacro(name);
}
