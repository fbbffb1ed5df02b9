/*
 * Turns help requests into file URLs and puts together the command line of the viewer that opens
 * them. The address functions escape the page's path and add the section after "#";
 * HelpViewerArguments then takes such an address and places it last. Nothing is started here.
 */
#include "app/HelpBook.h"

#include <unistd.h>

#include <cstdlib>

#include "document/ExternalViewer.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/ProgrammerHandshake.h"

namespace {

// The path's bytes as a URL path: unreserved characters and "/" stay, the rest is escaped.
std::wstring FileUrl(const std::wstring& path) {
    static const char* const hex = "0123456789ABCDEF";
    std::wstring url = L"file://";
    // Works on UTF-8 bytes, so a letter outside ASCII gives several escapes; a space (0x20)
    // becomes "%20". The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127.
    for (unsigned char c : plat::ToUtf8(path)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            url += static_cast<wchar_t>(c);
        } else {
            url += L'%';
            url += static_cast<wchar_t>(hex[c >> 4]);
            url += static_cast<wchar_t>(hex[c & 15]);
        }
    }
    return url;
}

// Tries the PATH folders in order and returns the first executable match. A name with "/" is kept
// as given, and a name found nowhere comes back unchanged.
std::wstring OnThePath(const std::wstring& program) {
    if (program.empty() || program.find(L'/') != std::wstring::npos) return program;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With "<=" an empty last piece, as after a trailing ":", is still visited; empty folders are
    // skipped below.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + plat::ToUtf8(program);
            if (access(candidate.c_str(), X_OK) == 0) return plat::FromUtf8(candidate);
        }
        start = end + 1;
    }
    return program;
}

}  // namespace

std::wstring HelpBookAddress(const std::wstring& bookPath, DWORD data, UINT command) {
    // Context 12 gives "context-12", which must match a section id in the book.
    const std::wstring section = command == kHtmlHelpContextCommand
                                     ? L"context-" + std::to_wstring(static_cast<unsigned long>(data))
                                     : L"contents";
    return FileUrl(bookPath) + L"#" + section;
}

std::wstring HelpPageAddress(const std::wstring& pagePath, const std::wstring& place) {
    return place.empty() ? FileUrl(pagePath) : FileUrl(pagePath) + L"#" + place;
}

std::vector<std::wstring> HelpViewerArguments(const std::wstring& address) {
    std::vector<std::wstring> argv = SplitCommandLine(AppProfile::GetString(L"Help", L"Viewer", L""));
    // Ensures that argv[0] exists before it is resolved below.
    if (argv.empty() || argv[0].empty()) argv = {kDefaultViewer};
    argv[0] = OnThePath(argv[0]);
    // Added after the splitting, so the address stays one argument whatever characters it holds.
    argv.push_back(address);
    return argv;
}
