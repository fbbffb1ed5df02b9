/*
 * Hands web addresses to the desktop's browser and builds the portal's address from the program's
 * settings. OpenWebPortal goes through OpenWebAddress, so one check and one replaceable opener
 * serve both.
 */
#include "app/ui/WebPortal.h"

#include <wx/utils.h>

#include "app/AppTables.h"
#include "app/CBrevantoApp.h"
#include "app/WebContent.h"
#include "platform/text/Text.h"

namespace {

std::function<bool(const std::wstring&)>& Opener() {
    static std::function<bool(const std::wstring&)> opener;
    return opener;
}

}  // namespace

void SetWebAddressOpener(std::function<bool(const std::wstring&)> opener) {
    Opener() = std::move(opener);
}

bool OpenWebAddress(const std::wstring& address) {
    if (!IsAcceptableWebAddress(address)) return false;
    // The check above comes first, so a replaced opener also gets only accepted addresses.
    if (Opener()) return Opener()(address);
    const std::string utf8 = plat::ToUtf8(address);
    const char* argv[] = {"xdg-open", utf8.c_str(), nullptr};
    return wxExecute(argv, wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE) > 0;
}

bool OpenWebPortal(int flag, int number) {
    CBrevantoApp* app = CBrevantoApp::Get();
    // Without an application object the query still gets a language code.
    const std::wstring language = app ? app->GetLanguageCode() : std::wstring(L"ENGB");
    const int version = static_cast<int>(GetStartupGlobals().programVersion);
    std::wstring address = WebServerSetting() + L"/quorvane/portal.php?u=" + std::to_wstring(flag) +
                           BuildWebQuery(version, number, language);
    return OpenWebAddress(address);
}
