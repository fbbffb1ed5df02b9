#pragma once
// The test engine's host in the program: the open project and the document template, the
// plain message box, and the event loop of the waits with the main window's close held back.
#include "app/ate/KT_ATE.h"
#include "app/ui/ProgramExportHost.h"

class CBrevantoApp;

class AteAppHost : public AteHost {
public:
    explicit AteAppHost(CBrevantoApp& app) : m_app(app) {}

    CBrevantoDoc* GetDocument() override;
    CBrevantoDoc* OpenDocument(const std::wstring& path) override;
    void CloseAllDocuments() override;
    int ShowPlainMessageBox(const std::wstring& text, UINT type) override;
    void BeginWait() override;
    void EndWait() override;
    void DispatchPending() override;
    ExportHost* GetExportHost() override { return &m_exporter; }

    // The main window's close handler asks: true when the request is held back (it is made
    // again when the wait ends).
    bool HoldClose();
    // While on, plain boxes are written to the standard error instead of being shown (a batch
    // start that nobody answers), and answered OK or No.
    void SetBoxesToStandardError(bool on) { m_boxesToStandardError = on; }

private:
    CBrevantoApp& m_app;
    ProgramExportHost m_exporter;
    int m_waits = 0;
    bool m_closeHeld = false;
    bool m_boxesToStandardError = false;
};
