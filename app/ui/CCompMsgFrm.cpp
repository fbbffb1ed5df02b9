/*
 * Shows a build's messages in a list window and runs the build from there. StartBuild stores the
 * callback, clears the old lines and starts a one-shot timer; its tick enters RunBuild, which runs
 * the build to its end, reports the result, ends a script's wait, writes the log and calls the
 * ended hook. m_lines holds the text and the list mirrors it. During the run the build calls back
 * for text, buttons and message pumping, which is how Cancel gets through to ask for an abort.
 */
#include "app/ui/CCompMsgFrm.h"

#include <wx/button.h>
#include <wx/dc.h>
#include <wx/utils.h>

#include <fstream>

#include "app/CBrevantoApp.h"
#include "app/DocumentBuildHost.h"
#include "app/ate/KT_ATE.h"
#include "document/CBrevantoDoc.h"
#include "platform/text/Text.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/WindowTools.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

namespace {
constexpr int IDC_LIST = 1220;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
}  // namespace

// Cuts the line at each "error" and draws the pieces side by side, moving x on by each measured
// width. "2 errors" gives "2 " in the normal colour, "error" in red and "s" in the normal colour
// again. The search is case-sensitive, so "Error" stays plain.
void CCompMsgLines::DrawItemText(int line, wxDC& dc, int x, int y, const wxString& text) {
    const wxColour normal = dc.GetTextForeground();
    size_t start = 0;
    while (start < text.size()) {
        size_t hit = text.find("error", start);
        const size_t end = hit == wxString::npos ? text.size() : hit;
        if (end > start) {
            const wxString piece = text.Mid(start, end - start);
            dc.SetTextForeground(normal);
            dc.DrawText(piece, x, y);
            x += dc.GetTextExtent(piece).GetWidth();
        }
        if (hit == wxString::npos) break;
        dc.SetTextForeground(wxColour(128, 0, 0));
        dc.DrawText("error", x, y);
        x += dc.GetTextExtent("error").GetWidth();
        start = hit + 5;
    }
    // Puts the caller's colour back, as a line ending in "error" would otherwise leave the dc red.
    dc.SetTextForeground(normal);
}

CCompMsgFrm::CCompMsgFrm(wxWindow* parent)
    : plat::ui::Dialog(312, parent), m_build(std::make_unique<CompilerBuild>(*this)) {
    m_build->SetProgramFolder(CBrevantoApp::GetAppFolder());
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        m_timer.Stop();
        RunBuild();
    });
}

CCompMsgFrm::~CCompMsgFrm() {
    m_timer.Stop();
}

void CCompMsgFrm::SetDevice(const BVPICDevice* chip) {
    m_build->SetDevice(chip);
}

bool CCompMsgFrm::OnInitDialog() {
    // Once: showing the window sends the initialisation again, and a second list would hide
    // the one that holds the lines.
    if (m_list) return true;
    plat::ui::Dialog::OnInitDialog();
    wxWindow* placeholder = GetDlgItem(IDC_LIST);
    m_list = new CCompMsgLines(this, wxID_ANY);
    if (placeholder) plat::ui::TakePlaceholderPlace(*m_list, *placeholder);
    m_list->SetColumnTitle(33593);
    m_list->Bind(wxEVT_LEFT_DCLICK, &CCompMsgFrm::OnDoubleClick, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        LayoutControls();
        e.Skip();
    });
    if (auto* cancel = GetDlgItem(kIdCancel)) {
        const wxSize b = cancel->GetSize();
        SetMinClientSize(wxSize(4 * b.GetWidth(), 8 * b.GetHeight()));
    }
    EnableButtons(true, false);
    LayoutControls();
    return true;
}

void CCompMsgFrm::LayoutControls() {
    wxWindow* cancel = GetDlgItem(kIdCancel);
    wxWindow* ok = GetDlgItem(kIdOk);
    if (!cancel || !ok || !m_list) return;
    const wxSize client = GetClientSize();
    const int bw = cancel->GetSize().GetWidth(), bh = cancel->GetSize().GetHeight();
    // Two button heights stay free for the row, half a height above the buttons and half below.
    // The max keeps a very low window from giving a negative height.
    m_list->SetSize(0, 0, client.GetWidth(), std::max(0, client.GetHeight() - 2 * bh));
    const int top = client.GetHeight() - bh - bh / 2;
    // With a client 400 wide and buttons 80 wide, Cancel starts at 200 - 40 - 80 = 80 and OK at
    // 240, so the pair is centred with one button width between.
    const int cancelLeft = client.GetWidth() / 2 - bw / 2 - bw;
    cancel->Move(cancelLeft, top);
    ok->Move(cancelLeft + 2 * bw, top);
}

void CCompMsgFrm::StartBuild(Callback callback, void* user) {
    // Without a host nothing starts and the callback is not called.
    if (!m_build->GetHost()) return;
    if (!m_list) CreateFromTemplate(), OnInitDialog();
    SetColumnTitle(33593);
    m_callback = std::move(callback);
    m_user = user;
    m_lines.clear();
    if (m_list) m_list->DeleteAllLines();
    AddText(m_build->GetHost()->GetHeaderText(), false, false);
    LayoutControls();
    // A running test script waits for this build.
    if (KT_ATE::IsRunning() && !m_testOperation) {
        KT_ATE::BeginOperation();
        m_testOperation = true;
    }
    Show();
    // The build begins from the event loop, not from this call, so the caller returns first and
    // the window can be painted before the tools run.
    m_timer.StartOnce(100);
}

void CCompMsgFrm::EndTestOperation(bool ok) {
    if (!m_testOperation) return;
    // The flag is cleared before the call, so one begun operation is ended once, whether RunBuild
    // or ForgetDocument comes here first.
    m_testOperation = false;
    KT_ATE::EndOperation(ok);
}

void CCompMsgFrm::StartDocumentBuild(CBrevantoDoc& document, BVBuildWindows::BuildRequest request) {
    // A request made while a build waits or runs is dropped, and its finished callback is not
    // called.
    if (IsBusy()) return;
    // Documents are compared by address: the same one keeps its host, another one replaces it.
    // SetHost follows at once so that the build does not go on with the replaced host.
    if (!m_documentHost || &m_documentHost->GetDocument() != &document)
        m_documentHost = std::make_unique<DocumentBuildHost>(document);
    SetHost(m_documentHost.get());
    SetDevice(request.chip);
    m_build->compileStep = request.compile;
    m_build->linkStep = request.link;
    m_build->programStep = request.program;
    m_build->configuration = request.configuration;
    m_build->code = request.code;
    StartBuild(
        [finished = std::move(request.finished)](CCompMsgFrm*, bool ok, void*) {
            if (finished) finished(ok);
        },
        &document);
}

bool CCompMsgFrm::ForgetDocument(CBrevantoDoc& document) {
    if (!m_documentHost || &m_documentHost->GetDocument() != &document) return true;
    if (m_build->IsBusy()) {
        m_build->RequestAbort();
        return false;
    }
    // Stopping the timer cancels a build still waiting for its tick, and dropping the callback
    // keeps it from being called for a document that is gone.
    m_timer.Stop();
    m_callback = nullptr;
    // A build that was started but never ran has failed.
    EndTestOperation(false);
    // The build lets go of the host before the host is destroyed.
    SetHost(nullptr);
    m_documentHost.reset();
    return true;
}

void CCompMsgFrm::RunBuild() {
    bool ok = false;
    try {
        // Only this window takes input while a tool runs (Cancel must reach it).
        wxWindowDisabler others(this);
        ok = m_build->Run();
    } catch (...) {
        // The closing actions still run: the caller and a waiting script hear of the failure.
        ok = false;
        EnableButtons(true, false);
    }
    // The order matters: the caller hears the result first, then a waiting script goes on. The
    // hook comes last because closes that waited for the build follow from it, and SaveLog still
    // needs the host.
    if (m_callback) m_callback(this, ok, m_user);
    EndTestOperation(ok);
    Raise();
    SaveLog();
    if (m_buildEnded) m_buildEnded();
}

void CCompMsgFrm::AddText(const std::wstring& text, bool breakBefore, bool breakAfter) {
    const size_t before = m_lines.size();
    AppendMessageText(m_lines, text, breakBefore, breakAfter);
    if (m_list) {
        // The last line may have grown; the rest are new.
        for (size_t i = before ? before - 1 : 0; i < m_lines.size(); ++i) {
            if (i < static_cast<size_t>(m_list->GetLineCount()))
                m_list->SetLineText(static_cast<int>(i), m_lines[i]);
            else
                m_list->AddLine(m_lines[i]);
        }
        m_list->Scroll(0, m_list->GetLineCount());
    }
}

void CCompMsgFrm::AddText(UINT textNumber, bool breakBefore, bool breakAfter) {
    AddText(LanguageText(textNumber), breakBefore, breakAfter);
}

void CCompMsgFrm::SetColumnTitle(UINT textNumber) {
    if (m_list) m_list->SetColumnTitle(textNumber);
}

void CCompMsgFrm::PumpMessages() {
    // Painting, input and timers (Cancel must reach the window) for a bounded slice: no idle
    // pass and no queued events, which would run the program's idle work (a script's next
    // command, a simulation) inside the build.
    plat::ui::DispatchPending();
}

bool CCompMsgFrm::IsShiftDown() {
    return wxGetKeyState(WXK_SHIFT);
}

void CCompMsgFrm::EnableButtons(bool ok, bool cancel) {
    if (wxWindow* b = GetDlgItem(kIdOk)) b->Enable(ok);
    if (wxWindow* b = GetDlgItem(kIdCancel)) b->Enable(cancel);
}

std::vector<std::wstring> CCompMsgFrm::GetLines() const {
    return m_lines;
}

void CCompMsgFrm::OnOK() {
    if (m_build->IsBusy()) return;
    Hide();
}

void CCompMsgFrm::OnCancel() {
    // Cancel during a build only asks for the abort. The window stays open until the build has
    // ended, and a later OK or Cancel hides it with its lines kept.
    if (m_build->IsBusy()) {
        m_build->RequestAbort();
        return;
    }
    Hide();
}

void CCompMsgFrm::OnDoubleClick(wxMouseEvent& event) {
    const int line = m_list->HitTestLine(event.GetPosition());
    if (line < 0 || !m_build->GetHost()) return;
    if (BVCommand* icon = m_build->FindCommandInText(m_list->GetLineText(line).ToStdWstring()))
        m_build->GetHost()->GoToCommand(icon);
}

// Each call overwrites the log at the path the host expands. Binary mode keeps the line ends as a
// single LF on any platform, and a file that cannot be opened is reported to the user.
bool CCompMsgFrm::SaveLog() {
    CompilerBuildHost* host = m_build->GetHost();
    if (!host) return false;
    const std::wstring path = host->ExpandToolSwitches(L"%d/%f.msg.txt", false);
    std::ofstream out(plat::ToUtf8(path), std::ios::binary | std::ios::trunc);
    if (!out) {
        ShowMessageBox(FormatMessageText(LanguageText(149), {path}), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    for (const std::wstring& line : m_lines) out << plat::ToUtf8(line) << '\n';
    // The stream's state also tells of writes that failed after a good open.
    return static_cast<bool>(out);
}
