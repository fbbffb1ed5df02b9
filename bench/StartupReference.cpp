// The reference of the start-up benchmark: the smallest wx program that does what the main
// program's --exit-after-first-idle measures (a frame shown, then closed at the first idle
// call once it is on the screen).
#include <wx/app.h>
#include <wx/frame.h>

namespace {

class ReferenceApp : public wxApp {
public:
    bool OnInit() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Reference", wxDefaultPosition, wxSize(1024, 768));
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
