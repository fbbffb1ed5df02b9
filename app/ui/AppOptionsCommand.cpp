// The application's Options command: the dialog on a copy of the options, saved on OK and
// taken back on Cancel, and what follows a change (web settings, language, catalogue). And
// the component list command.
#include <wx/utils.h>

#include "app/CBrevantoApp.h"
#include "app/WebContent.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/DlgOptions.h"
#include "components/host/ui/DlgComponents.h"
#include "document/CBrevantoDoc.h"
#include "support/AppProfile.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ui/DesktopAlert.h"

bool CBrevantoApp::ShowOptions(int page) {
    ::CloseDesktopAlert();
    const ApplicationOptions undo = m_options;
    DlgOptions dialog(m_mainFrame);
    dialog.options = m_options;
    dialog.initialPage = page;
    dialog.colourTable = &m_colours;
    dialog.appOptions = &m_options;
    dialog.applySettings = [this] { ApplySettings(true); };
    const bool ok = dialog.DoModal() == IDOK;
    if (ok) {
        dialog.options.SaveAll();
        m_options = dialog.options;
        HandWebSettings(m_options);
        // The password is kept only sealed: tell the user when it could not be.
        const std::wstring password = m_options.GetWebPassword();
        if (!password.empty() && ApplicationOptions().GetWebPassword() != password) ShowMessageBoxId(33640, MB_OK);
        const bool own = m_options.GetOverrideLang() != 0;
        SetLanguage(own ? m_options.GetUserLangCode() : std::wstring());
        if (own != (undo.GetOverrideLang() != 0) || (own && m_options.GetUserLangCode() != undo.GetUserLangCode()))
            ShowMessageBoxId(310, MB_OK);
        if (m_mainFrame) m_mainFrame->GetExplorerPanes().RequestCatalogue();
    } else {
        undo.SaveAll();
        m_options = undo;
    }
    ApplySettings(true);
    if (CBrevantoDoc* document = GetDocument()) document->RefreshViews(nullptr, true);
    return ok;
}

void CBrevantoApp::OnOptions() {
    ShowOptions(0);
    m_options.MaxDisplayName.Set(AppProfile::GetInt(L"Options", L"MaxDisplayName", 475));
    m_options.MaxAnnotationX.Set(AppProfile::GetInt(L"Options", L"MaxAnnotationX", 475));
    m_options.MaxAnnotationY.Set(AppProfile::GetInt(L"Options", L"MaxAnnotationY", 300));
}

void CBrevantoApp::OnComponentList() {
    ::CloseDesktopAlert();
    DlgComponents dialog(m_mainFrame);
    dialog.DoModal();
}
