#pragma once
// The compiler-messages window: lists the code-generation errors, runs the outside compiler,
// linker and programmer one after another, shows what they print as they print it, marks the
// icons their messages point at, and saves the list as a log beside the project.
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/CompilerBuild.h"
#include "document/BVDocumentFrame.h"
#include "platform/ui/Dialog.h"
#include "support/ui/CListBoxCutCopy.h"

class CBrevantoDoc;
class CCompMsgFrm;
class DocumentBuildHost;

// The message list: every "error" in a line is drawn dark red.
class CCompMsgLines : public CListBoxCutCopy {
public:
    using CListBoxCutCopy::CListBoxCutCopy;

protected:
    void DrawItemText(int line, wxDC& dc, int x, int y, const wxString& text) override;
};

class CCompMsgFrm : public plat::ui::Dialog, public CompilerBuildView {
public:
    explicit CCompMsgFrm(wxWindow* parent);
    ~CCompMsgFrm() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The project side of the build; not owned. Without one no build starts.
    void SetHost(CompilerBuildHost* host) { m_build->SetHost(host); }
    void SetDevice(const BVPICDevice* chip);
    CompilerBuild& GetBuild() { return *m_build; }
    // A build asked for and not yet begun counts: a second one is refused until it ends.
    bool IsBusy() const { return m_timer.IsRunning() || m_build->IsBusy(); }

    using Callback = std::function<void(CCompMsgFrm* window, bool success, void* user)>;
    // Shows the window and returns; the build runs on the first timer tick.
    void StartBuild(Callback callback, void* user);
    // A document's build (BVDocumentFrame::StartBuild): the document becomes the host, the
    // request gives the chip, the steps and the code copy; its callback gets the result.
    void StartDocumentBuild(CBrevantoDoc& document, BVBuildWindows::BuildRequest request);
    // The document is about to close: the window lets it go. False while a build of it still
    // runs: that build is aborted, and the document must stay until it has ended.
    bool ForgetDocument(CBrevantoDoc& document);

    // CompilerBuildView.
    void AddText(const std::wstring& text, bool breakBefore, bool breakAfter) override;
    void AddText(UINT textNumber, bool breakBefore, bool breakAfter);
    void SetColumnTitle(UINT textNumber) override;
    void PumpMessages() override;
    bool IsShiftDown() override;
    void EnableButtons(bool ok, bool cancel) override;

    // Called after each build has ended and its callback has run (the frame's closes that
    // waited for it).
    void SetBuildEndedHook(std::function<void()> hook) { m_buildEnded = std::move(hook); }

    CCompMsgLines* GetList() const { return m_list; }
    std::vector<std::wstring> GetLines() const;
    bool SaveLog();

private:
    void RunBuild();
    // The test script's outside operation of this build ends (when one was begun).
    void EndTestOperation(bool ok);
    void LayoutControls();
    void OnDoubleClick(wxMouseEvent& event);

    std::unique_ptr<CompilerBuild> m_build;
    std::unique_ptr<DocumentBuildHost> m_documentHost;
    CCompMsgLines* m_list = nullptr;
    wxTimer m_timer;
    Callback m_callback;
    void* m_user = nullptr;
    std::vector<std::wstring> m_lines;
    std::function<void()> m_buildEnded;
    bool m_testOperation = false;
};
