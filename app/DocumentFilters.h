#pragma once
// The project file dialogs' filter list, and the recent-file list kept in the user profile.
#include <string>
#include <vector>

struct FileFilter {
    std::wstring name;     // shown in the dialog
    std::wstring pattern;  // "*.qvf"
};

struct FileFilterList {
    std::vector<FileFilter> filters;
    std::wstring defaultExtension;  // without the "."; from the first pair
    int selected = 0;               // the first pair added
    // The wxWidgets wildcard form "name|pattern|name|pattern".
    std::wstring ToWildcard() const;
};

// Sub-string index of a newline-separated document string; empty when missing.
std::wstring DocumentSubString(const std::wstring& docString, int index);

// One pair for each document string whose filter name (index 3) and extension (index 4) are
// both set, then the all-files pair (allFilesName, "*.*").
FileFilterList BuildFileFilters(const std::vector<std::wstring>& docStrings, const std::wstring& allFilesName);

// The most recently used project files, newest first, kept in the profile section
// "Recent File List" as "File1", "File2"...
class RecentFileList {
public:
    explicit RecentFileList(size_t size = 8) : m_size(size) {}
    void ReadList();
    void WriteList() const;
    // Moves or puts the path at the front.
    void Add(const std::wstring& path);
    void Remove(size_t index);
    const std::vector<std::wstring>& GetFiles() const { return m_files; }

private:
    size_t m_size;
    std::vector<std::wstring> m_files;
};

// The first count entries stored in the profile (empty ones included as empty texts).
std::vector<std::wstring> ReadRecentFiles(size_t count);
