/*
 * Sorts command-line parameters into flags, a project file and the script options.
 * ParseCommandLine strips the flag mark and hands over the parameters in order, which matters
 * because m_pending carries the meaning of one parameter over to the next.
 */
#include "app/QuorvaneCommands.h"

#include <filesystem>

#include "platform/text/Text.h"

void CCommandLineInfo::ParseParam(const std::wstring& param, bool isFlag, bool isLast) {
    if (isFlag) {
        m_flags.push_back(param);
        return;
    }
    // The first plain parameter becomes the file to open; later ones are ignored.
    if (m_strFileName.empty()) {
        m_strFileName = param;
        m_nShellCommand = FileOpen;
    }
}

void QuorvaneCommands::ParseParam(const std::wstring& param, bool isFlag, bool isLast) {
    if (m_pending == 1) {
        // A flag right after "ate" is used up without setting a script name.
        if (!isFlag) m_scriptName = param;
        m_pending = 0;
        return;
    }
    if (m_pending == 2) {
        if (m_scriptName.empty()) m_scriptArgument += param;
        m_pending = 0;
        return;
    }
    if (isFlag && param == L"atearg") {
        m_pending = 2;
        return;
    }
    if (isFlag && param == L"ate") {
        m_pending = 1;
        return;
    }
    CCommandLineInfo::ParseParam(param, isFlag, isLast);
}

namespace {

bool IsSlashFlag(const std::wstring& param) {
    if (param.size() < 2 || param[0] != L'/') return false;
    if (param.find_first_of(L"/.", 1) != std::wstring::npos) return false;
    std::error_code ec;
    // "/tmp" passes the tests above, but it exists, so it is taken as a path.
    return !std::filesystem::exists(std::filesystem::path(plat::ToUtf8(param)), ec);
}

}  // namespace

void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::wstring>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
        const std::wstring& p = params[i];
        // A lone "-" is no flag and passes as a plain parameter.
        const bool flag = (p.size() > 1 && p[0] == L'-') || IsSlashFlag(p);
        info.ParseParam(flag ? p.substr(1) : p, flag, i + 1 == params.size());
    }
}
