/*
 * Builds the filter list of the file dialogs from newline-separated document strings, and keeps a
 * bounded list of recent files. The recent list works in memory between ReadList and WriteList:
 * changes made by Add and Remove reach the profile only when WriteList runs.
 */
#include "app/DocumentFilters.h"

#include <algorithm>

#include "support/AppProfile.h"

namespace {
constexpr const wchar_t* kRecentSection = L"Recent File List";
}

std::wstring FileFilterList::ToWildcard() const {
    std::wstring out;
    for (const FileFilter& f : filters) {
        // The separator goes before each pair but the first, so the result has no trailing "|".
        if (!out.empty()) out += L'|';
        out += f.name + L'|' + f.pattern;
    }
    return out;
}

// Skips index line feeds, then takes the text up to the next one or the end. For "a\nb\nc", index
// 1 gives "b" and index 3 gives an empty text.
std::wstring DocumentSubString(const std::wstring& docString, int index) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = docString.find(L'\n', start);
        if (start == std::wstring::npos) return {};
        ++start;
    }
    const size_t end = docString.find(L'\n', start);
    return docString.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

FileFilterList BuildFileFilters(const std::vector<std::wstring>& docStrings, const std::wstring& allFilesName) {
    FileFilterList list;
    for (const std::wstring& doc : docStrings) {
        const std::wstring name = DocumentSubString(doc, 3);
        const std::wstring ext = DocumentSubString(doc, 4);
        if (name.empty() || ext.empty()) continue;
        // Only the first usable pair sets the default extension; ".qvf" is stored as "qvf".
        if (list.filters.empty()) {
            list.defaultExtension = ext[0] == L'.' ? ext.substr(1) : ext;
            list.selected = 0;
        }
        list.filters.push_back({name, L"*" + ext});
    }
    list.filters.push_back({allFilesName.empty() ? std::wstring(L"All Files (*.*)") : allFilesName, L"*.*"});
    return list;
}

std::vector<std::wstring> ReadRecentFiles(size_t count) {
    std::vector<std::wstring> files;
    for (size_t i = 1; i <= count; ++i)
        files.push_back(AppProfile::GetString(kRecentSection, L"File" + std::to_wstring(i)));
    return files;
}

void RecentFileList::ReadList() {
    m_files.clear();
    // Empty entries are dropped, so a gap in the stored numbers closes up and the order stays.
    for (const std::wstring& f : ReadRecentFiles(m_size))
        if (!f.empty()) m_files.push_back(f);
}

void RecentFileList::WriteList() const {
    for (size_t i = 0; i < m_size; ++i) {
        const std::wstring entry = L"File" + std::to_wstring(i + 1);
        // Entries past the end of the list are deleted; otherwise a removed file would come back
        // at the next ReadList.
        if (i < m_files.size())
            AppProfile::WriteString(kRecentSection, entry, m_files[i]);
        else
            AppProfile::DeleteEntry(kRecentSection, entry);
    }
}

void RecentFileList::Add(const std::wstring& path) {
    if (path.empty()) return;
    // Erasing an equal path first keeps the list free of duplicates; the comparison is exact, so
    // case matters.
    m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
    m_files.insert(m_files.begin(), path);
    if (m_files.size() > m_size) m_files.resize(m_size);
}

void RecentFileList::Remove(size_t index) {
    if (index < m_files.size()) m_files.erase(m_files.begin() + static_cast<long>(index));
}
