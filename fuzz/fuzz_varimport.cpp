// Arbitrary bytes as the variables of a macro file: a macro file of this program's own form
// (its header and an empty macro "Imported" that uses nothing) whose variable record is the
// input, imported into a new project that has globals of its own. Name clashes are answered
// in turn: keep the project's variable, rename the imported one (to a free name, a taken
// one, a bad one), cancel. An import that is refused leaves the project's macros and
// variables as they were; one that is taken leaves only names the program accepts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzBound.h"
#include "FuzzDocument.h"
#include "FuzzFiles.h"
#include "document/ProjectNames.h"
#include "model/BVFlowline.h"
#include "model/VarManager.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"
#include "platform/text/Text.h"

namespace {

class ClashFrame : public fuzzdoc::HeadlessFrame {
public:
    ConflictChoice RunVariableConflict(const std::wstring&, const std::wstring&, const NameTaken&,
                                       std::wstring& newName) override {
        static const wchar_t* const kNames[] = {L"fresh", L"count", L"a*/b", L"fresh[3]", L""};
        const unsigned turn = m_turn++;
        if (turn % 4 == 0) return ConflictChoice::keepExisting;
        if (turn % 4 == 3) return ConflictChoice::cancel;
        newName = std::wstring(kNames[turn % 5]) + std::to_wstring(turn / 5);
        return ConflictChoice::rename;
    }

private:
    unsigned m_turn = 0;
};

// The file's bytes before the variable record.
const std::vector<std::uint8_t>& MacroFileHead() {
    static const std::vector<std::uint8_t> head = [] {
        plat::MemFile file;
        plat::DocumentVersionScope version(42);
        plat::Archive ar(file, plat::Archive::store);
        ar << std::wstring(L"SCHEMA=") << static_cast<LONG>(42);
        BVFlowline macro;
        macro.InitEmpty(L"Imported");
        macro.Serialize(ar);
        ar.Close();
        return file.Data();
    }();
    return head;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    fuzzdoc::Ready();
    ClashFrame frame;
    CPanelHost panel;
    CBrevantoDoc document;
    document.SetPanelHost(&panel);
    frame.pane = panel.GetPanelPane();
    frame.document = &document;
    document.SetRoles(frame.Roles());
    if (!document.OnNewDocument()) std::abort();
    VarManager& globals = document.GetVarManager();
    globals.AddVariable(L"count", VAR_BYTE, L"");
    globals.AddVariable(L"text[8]", VAR_STRING, L"");
    const size_t before = globals.GetCount();
    const int macros = document.GetMacroCount();

    std::vector<std::uint8_t> bytes = MacroFileHead();
    bytes.insert(bytes.end(), data, data + size);
    const std::wstring path = plat::FromUtf8(fuzzfiles::Put("import.qvm", bytes.data(), bytes.size()).string());
    if (!document.ImportMacro(path)) {
        if (document.GetMacroCount() != macros || globals.GetCount() != before) std::abort();
        return 0;
    }
    if (document.GetMacroCount() != macros + 1) std::abort();
    if (FindBadVariableName(globals)) std::abort();
    return 0;
}
