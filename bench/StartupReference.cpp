// The reference of the start-up benchmark: a minimal wx program with what the main program's
// frame shows at its start (a menu bar, a tool bar, a status bar and a tree), ended as the main
// program's --exit-after-first-idle ends it (the frame closed at the first idle call once it is
// on the screen).
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

namespace {

class ReferenceApp : public wxApp {
public:
    bool OnInit() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Reference", wxDefaultPosition, wxSize(1024, 768));
        auto* bar = new wxMenuBar;
        auto* file = new wxMenu;
        file->Append(wxID_NEW, "&New\tCtrl+N");
        file->Append(wxID_OPEN, "&Open...\tCtrl+O");
        file->Append(wxID_SAVE, "&Save\tCtrl+S");
        file->AppendSeparator();
        file->Append(wxID_EXIT, "E&xit");
        bar->Append(file, "&File");
        auto* edit = new wxMenu;
        edit->Append(wxID_UNDO, "&Undo\tCtrl+Z");
        edit->Append(wxID_CUT, "Cu&t\tCtrl+X");
        edit->Append(wxID_COPY, "&Copy\tCtrl+C");
        edit->Append(wxID_PASTE, "&Paste\tCtrl+V");
        bar->Append(edit, "&Edit");
        auto* help = new wxMenu;
        help->Append(wxID_ABOUT, "&About");
        bar->Append(help, "&Help");
        m_frame->SetMenuBar(bar);
        wxToolBar* tools = m_frame->CreateToolBar();
        tools->AddTool(wxID_NEW, "New", wxArtProvider::GetBitmap(wxART_NEW, wxART_TOOLBAR));
        tools->AddTool(wxID_OPEN, "Open", wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_TOOLBAR));
        tools->AddTool(wxID_SAVE, "Save", wxArtProvider::GetBitmap(wxART_FILE_SAVE, wxART_TOOLBAR));
        tools->Realize();
        m_frame->CreateStatusBar(2);
        m_frame->SetStatusText("Ready");
        auto* tree = new wxTreeCtrl(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT);
        const wxTreeItemId root = tree->AddRoot(wxString());
        for (const char* name : {"Ports", "Globals", "Macros", "Components"}) tree->AppendItem(root, name);
        m_frame->Show();
        Bind(wxEVT_IDLE, &ReferenceApp::OnIdle, this);
        return true;
    }

private:
    void OnIdle(wxIdleEvent& event) {
        event.Skip();
        if (!m_closing && m_frame && m_frame->IsShownOnScreen()) {
            m_closing = true;
            m_frame->Close(true);
        }
    }
    wxFrame* m_frame = nullptr;
    bool m_closing = false;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(ReferenceApp);

int main(int argc, char** argv) {
    return wxEntry(argc, argv);
}
