#pragma once
// A project document with test doubles of its windows and panel: the frame chooses the
// chip and answers the dialogs as a test sets it up, the panel writes a small record of
// its own, and message boxes are recorded and answered from a queue.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "document/BVPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "model/BVCalculationCmd.h"
#include "model/BVFlowline.h"
#include "platform/archive/Archive.h"
#include "platform/storage/Storage.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace qvdoc {

class TestFrame : public HeadlessDocumentFrame {
public:
    bool RunProjectOptions(CBrevantoDoc& document, ProjectOptionsData& data) override {
        ++optionsRuns;
        proposedChip = data.chipName;
        if (!acceptOptions) return false;
        if (!chip.empty()) data.chipName = chip;
        if (customise) customise(data);
        return true;
    }
    bool RunNewMacro(CBrevantoDoc&, std::wstring& name) override {
        if (newMacroName.empty()) return false;
        name = newMacroName;
        return true;
    }
    ConflictChoice RunVariableConflict(const std::wstring& existing, const std::wstring& imported,
                                       const NameTaken& takenInImport, std::wstring& newName) override {
        conflicts.push_back(existing);
        if (answerConflict) return answerConflict(existing, imported, takenInImport, newName);
        newName = renameTo;
        return conflictChoice;
    }
    bool RunMacroProperties(CBrevantoDoc&, BVFlowline& macro, bool isMain, bool, bool& nameChanged) override {
        macroWasMain = isMain;
        return editMacro && editMacro(macro);
    }
    bool RunDeleteMacro(CBrevantoDoc&, std::wstring& name) override {
        name = deleteName;
        return !deleteName.empty();
    }
    bool RunMacroDescription(CBrevantoDoc&, std::wstring& description) override {
        if (!newDescription) return false;
        description = *newDescription;
        return true;
    }
    BVFlowline* GetActiveMacro() override { return activeMacro; }
    ViewPlacementList GetViewPlacements() override { return views; }
    bool ShowMacroView(BVFlowline* macro, int viewKind, bool open, const ViewPlacement* placement) override {
        shown.push_back(macro->GetName());
        return true;
    }
    void CloseMacroViews(BVFlowline* macro, int) override { closed.push_back(macro->GetName()); }
    void ShowDesktopAlert(const std::wstring& text) override { alerts.push_back(text); }

    bool acceptOptions = true;
    std::wstring chip = L"ATMEGA328P";
    std::function<void(ProjectOptionsData&)> customise;
    int optionsRuns = 0;
    std::wstring proposedChip;
    std::wstring newMacroName;
    ConflictChoice conflictChoice = ConflictChoice::cancel;
    std::wstring renameTo;
    // Answers the name clashes in place of conflictChoice and renameTo when set.
    std::function<ConflictChoice(const std::wstring& existing, const std::wstring& imported,
                                 const NameTaken& takenInImport, std::wstring& newName)>
        answerConflict;
    std::vector<std::wstring> conflicts, shown, closed, alerts;
    ViewPlacementList views;
    // The macro dialogs: the edit applied on OK (none: Cancel), the macro to delete, the
    // description typed; the macro the active view shows.
    std::function<bool(BVFlowline&)> editMacro;
    bool macroWasMain = false;
    std::wstring deleteName;
    std::optional<std::wstring> newDescription;
    BVFlowline* activeMacro = nullptr;
};

// Writes and reads a record of its own: a marker text and a number.
class TestPanel : public BVPanelHost {
public:
    bool SerializePanel(plat::Archive& ar) override {
        ar << std::wstring(L"panel") << value;
        return true;
    }
    bool LoadPanel(CBrevantoDoc*, plat::Archive& ar) override {
        std::wstring marker;
        ar >> marker >> value;
        ++loads;
        return marker == L"panel";
    }
    bool CreateDefaultPanel(CBrevantoDoc*) override {
        ++defaults;
        value = 0;
        return true;
    }
    void RefreshSelectedComponent() override { ++refreshes; }
    LONG value = 7;
    int loads = 0, defaults = 0, refreshes = 0;
};

// Records every message box and answers from a queue (No when it is empty).
class MessageLog {
public:
    MessageLog() {
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            texts.push_back(text);
            if (answers.empty()) return IDNO;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~MessageLog() { SetMessageBoxHook(nullptr); }
    bool Saw(UINT number) const {
        const std::wstring tag = L"[" + std::to_wstring(number) + L"]";
        for (const auto& t : texts)
            if (t.find(tag) != std::wstring::npos) return true;
        return false;
    }
    std::vector<std::wstring> texts;
    std::deque<int> answers;
};

inline std::wstring W(const std::filesystem::path& p) {
    return plat::FromUtf8(p.string());
}

// The bytes of a file.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
// The bytes of stream "MAIN" of a compound file, through the storage layer.
std::vector<std::uint8_t> ReadMainStream(const std::filesystem::path& path);
// Writes a compound file whose stream "MAIN" holds the bytes.
void WriteMainStream(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A calculation icon with the expressions.
BVCalculationCmd* AddCalculation(BVFlowline& macro, const std::vector<std::wstring>& lines);

class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        CBrevantoDoc::SetDefaultChip(L"", true);
        CBrevantoDoc::ResetDefaultChipCache();
        doc = std::make_unique<CBrevantoDoc>();
        Attach(*doc);
        ASSERT_TRUE(doc->OnNewDocument());
    }
    void Attach(CBrevantoDoc& d) {
        d.SetRoles(frame.Roles());
        d.SetPanelHost(&panel);
        d.SetTickSource([this] { return now; });
    }
    std::unique_ptr<CBrevantoDoc> Reload(const std::filesystem::path& file) {
        auto other = std::make_unique<CBrevantoDoc>();
        Attach(*other);
        EXPECT_TRUE(other->OnOpenDocument(W(file))) << plat::ToUtf8(other->GetFileIO().GetLastError());
        return other;
    }

    qvtest::TempDir dir;
    MessageLog messages;
    TestFrame frame;
    TestPanel panel;
    DWORD now = 1000;
    std::unique_ptr<CBrevantoDoc> doc;
};

}  // namespace qvdoc
