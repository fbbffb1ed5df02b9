// The two path operations of the test scripts; both separators are accepted.
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "app/ate/KT_ATE.h"
#include "platform/text/Text.h"

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

// "C:" at the front: a path rooted at a drive, as a script written on Windows names it.
bool HasDrive(const std::wstring& path) {
    return path.size() >= 2 && path[1] == L':' &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

}  // namespace

std::wstring NormalisePath(const std::wstring& path) {
    std::vector<std::wstring> parts;
    std::wstring part;
    for (wchar_t c : path) {
        if (IsSeparator(c)) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    // From the last part to the first: each ".." drops the next kept part before it; the
    // root (or drive) stays.
    const bool rooted = IsSeparator(path.empty() ? 0 : path[0]) || HasDrive(path);
    std::vector<bool> keep(parts.size(), true);
    int skip = 0;
    for (size_t i = parts.size(); i-- > 0;) {
        if (parts[i] == L"..") {
            ++skip;
            keep[i] = false;
        } else if (skip > 0 && !(i == 0 && rooted)) {
            --skip;
            keep[i] = false;
        }
    }
    std::wstring result;
    // A relative path keeps the ".." that lead out of its start folder.
    if (!rooted)
        for (int i = 0; i < skip; ++i) result += i == 0 ? L".." : L"/..";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!keep[i]) continue;
        if (i > 0 || !result.empty()) result += L'/';
        result += parts[i];
    }
    return result;
}

bool CreatePathDirectories(const std::wstring& fileName) {
    const std::string name = plat::ToUtf8(NormalisePath(fileName));
    size_t start = 0;
    while (start < name.size() && name[start] == '/') ++start;
    for (size_t at = name.find('/', start); at != std::string::npos; at = name.find('/', at + 1)) {
        const std::string folder = name.substr(0, at);
        if (folder.empty() || folder.back() == '/') continue;  // doubled separators
        struct stat st {};
        if (stat(folder.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            if (mkdir(folder.c_str(), 0777) != 0) return false;
        } else if (!S_ISDIR(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode)) {
            return false;
        }
    }
    return true;
}
