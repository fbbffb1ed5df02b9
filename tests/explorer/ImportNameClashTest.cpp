// A macro imported into a project that has some of its globals: each clash is answered by the
// name-clash dialog's own rules (its proposal, then the check of what is typed) over the names
// the import hands the dialog, so a name that another imported variable has is refused there
// and the import goes through.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/ProjectFixture.h"
#include "explorer/MacroDialogRules.h"
#include "model/BVFlowline.h"
#include "model/Calculation.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "support/MessageBox.h"

namespace {

using Choice = BVMacroExchangeDialogs::ConflictChoice;

class ImportNameClash : public qvdoc::ProjectTest {
protected:
    // Exports "Work" of a project with the globals and calculations into a macro file.
    std::filesystem::path ExportWork(const std::vector<std::pair<std::wstring, int>>& globals,
                                     const std::vector<std::wstring>& lines) {
        CBrevantoDoc source;
        Attach(source);
        EXPECT_TRUE(source.OnNewDocument());
        for (const auto& [name, type] : globals) source.GetVarManager().AddVariable(name, type, L"");
        BVFlowline t;
        t.InitEmpty(L"Work");
        BVFlowline* work = source.AddMacro(t);
        qvdoc::AddCalculation(*work, lines);
        const std::filesystem::path file = dir / "work.qvm";
        EXPECT_TRUE(source.ExportMacro(qvdoc::W(file), work, false, false));
        return file;
    }

    // One clash as the dialog meets it: what it was shown, what it proposed and each try's
    // text number (0: accepted).
    struct Met {
        std::wstring existing, imported, proposed;
        bool keepOffered = false;
        std::vector<int> tries;
    };
    // The user's answers per clash: keep the document's variable, or the texts typed in turn
    // (an empty text takes the proposal as it stands).
    struct Answer {
        bool keep = false;
        std::vector<std::wstring> typed;
    };
    void AnswerAsTheDialog(std::vector<Answer> answers) {
        frame.answerConflict = [this, answers](const std::wstring& existing, const std::wstring& imported,
                                               const BVMacroExchangeDialogs::NameTaken& takenInImport,
                                               std::wstring& newName) {
            const auto inDocument = [this](const std::wstring& n) { return doc->GetVarManager().HasVariable(n); };
            Met m{existing, imported, macrodlg::ProposeConflictName(imported, inDocument),
                  macrodlg::SameDimensions(existing, imported)};
            const size_t at = met.size();
            met.push_back(m);
            if (at >= answers.size()) return Choice::cancel;
            if (answers[at].keep) return Choice::keepExisting;
            for (const std::wstring& typed : answers[at].typed) {
                const std::wstring text = typed.empty() ? m.proposed : typed;
                std::vector<std::wstring> values;
                const int refused = macrodlg::CheckConflictName({text, imported, inDocument, takenInImport}, values);
                met[at].tries.push_back(refused);
                if (refused == 0) {
                    newName = macrodlg::ConflictNamePart(text);
                    return Choice::rename;
                }
            }
            return Choice::cancel;
        };
    }
    std::wstring FirstLineOf(const std::wstring& macro) {
        BVFlowline* work = doc->FindMacro(macro, true);
        if (!work) return L"<no macro>";
        auto* icon = dynamic_cast<BVCalculationCmd*>(work->GetCommands()[1]);
        return icon ? icon->GetCalculations()[0]->GetText() : L"<no calculation>";
    }

    std::vector<Met> met;
};

TEST_F(ImportNameClash, ANameOfAnotherImportedVariableIsRefusedInTheDialogAndTheImportGoesThrough) {
    const auto file =
        ExportWork({{L"speed", VAR_INT}, {L"speed2", VAR_BYTE}, {L"table[8]", VAR_BYTE}, {L"count", VAR_BYTE}},
                   {L"speed = speed2 + table[1] + count"});
    VarManager& g = doc->GetVarManager();
    g.AddVariable(L"speed", VAR_BYTE, L"");
    g.AddVariable(L"table", VAR_BYTE, L"");
    g.AddVariable(L"count", VAR_BYTE, L"");
    // speed: the proposal speed2 is free in the project but the import's own, then speed5;
    // table: a scalar here, an array there: its proposal keeps the size; count: kept.
    AnswerAsTheDialog({{false, {L"", L"speed2", L"speed5"}}, {false, {L""}}, {true, {}}});
    messages.answers = {IDYES};  // three clashes: go on
    ASSERT_TRUE(doc->ImportMacro(qvdoc::W(file))) << "refused";
    EXPECT_FALSE(messages.Saw(300));

    ASSERT_EQ(met.size(), 3u);
    EXPECT_EQ(met[0].existing, L"speed");
    EXPECT_EQ(met[0].proposed, L"speed2");
    EXPECT_EQ(met[0].tries, (std::vector<int>{167, 167, 0}));
    EXPECT_EQ(met[1].existing, L"table");
    EXPECT_EQ(met[1].imported, L"table[8]");
    EXPECT_FALSE(met[1].keepOffered) << "an array cannot use a scalar of the project";
    EXPECT_EQ(met[1].proposed, L"table2[8]");
    EXPECT_EQ(met[1].tries, std::vector<int>{0});
    EXPECT_TRUE(met[2].keepOffered);

    EXPECT_EQ(g.GetVarType(L"speed5"), VAR_INT);
    EXPECT_EQ(g.GetVarType(L"speed2"), VAR_BYTE);
    EXPECT_EQ(g.GetVarType(L"speed"), VAR_BYTE) << "the project's own stays";
    ASSERT_NE(g.FindVariable(L"table2"), nullptr);
    EXPECT_EQ(g.FindVariable(L"table2")->GetArraySize(), 8);
    EXPECT_EQ(g.FindVariable(L"table")->GetArraySize(), 0);
    EXPECT_EQ(FirstLineOf(L"Work"), L"speed5 = speed2 + table2[1] + count");
}

TEST_F(ImportNameClash, TheImportsNamesIncludeTheNewNamesGivenBefore) {
    const auto file = ExportWork({{L"a", VAR_BYTE}, {L"b", VAR_BYTE}}, {L"a = b"});
    doc->GetVarManager().AddVariable(L"a", VAR_BYTE, L"");
    doc->GetVarManager().AddVariable(L"b", VAR_BYTE, L"");
    // a becomes c; c is then the import's, so b may not take it.
    AnswerAsTheDialog({{false, {L"c"}}, {false, {L"c", L"a", L"d"}}});
    messages.answers = {IDYES};
    ASSERT_TRUE(doc->ImportMacro(qvdoc::W(file)));
    ASSERT_EQ(met.size(), 2u);
    EXPECT_EQ(met[1].tries, (std::vector<int>{167, 167, 0}));
    EXPECT_EQ(FirstLineOf(L"Work"), L"c = d");
}

TEST_F(ImportNameClash, ANewNameTheImportHasIsStillRefusedWhenAFrameLetsItThrough) {
    const auto file = ExportWork({{L"speed", VAR_INT}, {L"speed2", VAR_BYTE}}, {L"speed = speed2"});
    doc->GetVarManager().AddVariable(L"speed", VAR_BYTE, L"");
    const auto before = doc->GetCurrentSnapshot();
    frame.conflictChoice = Choice::rename;
    frame.renameTo = L"speed2[4]";
    messages.answers = {IDYES};
    EXPECT_FALSE(doc->ImportMacro(qvdoc::W(file)));
    EXPECT_TRUE(messages.Saw(300));
    EXPECT_EQ(doc->GetCurrentSnapshot(), before);
}

}  // namespace
