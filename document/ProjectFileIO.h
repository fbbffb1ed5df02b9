#pragma once
// The project file's side of the document that needs no project: the path and the modified
// flag, the text of the last refused load or save, the lines collected while an old or
// foreign file is converted, the check of a file before the open project is closed, the
// backups before a save and the temporary files of project images held in memory. The
// archive is read and written by ProjectArchive (document/ProjectArchive.h).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {
class IStorage;
}

class ProjectFileIO {
public:
    ProjectFileIO() = default;
    ~ProjectFileIO();
    ProjectFileIO(const ProjectFileIO&) = delete;
    ProjectFileIO& operator=(const ProjectFileIO&) = delete;

    const std::wstring& GetPath() const { return m_path; }
    void SetPath(const std::wstring& path) { m_path = path; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    // The file name of the path, or "Untitled" without one.
    std::wstring GetTitle() const;
    // The folder of the path (empty without one).
    std::wstring GetFolder() const;

    // The lines collected while an old file is converted.
    void AppendLoadReport(const std::wstring& text) { m_loadReport += text; }
    void ClearLoadReport() { m_loadReport.clear(); }
    const std::wstring& GetLoadReport() const { return m_loadReport; }
    // Set while a file of another product is read.
    bool IsOpeningForeign() const { return m_openingForeign; }
    void SetOpeningForeign(bool foreign) { m_openingForeign = foreign; }

    // The text of the last refused load or save (empty after success).
    const std::wstring& GetLastError() const { return m_lastError; }
    void SetLastError(const std::wstring& text) { m_lastError = text; }
    void ClearLastError() { m_lastError.clear(); }
    // The last error says why the storage layer refused a file with that status.
    void SetLastErrorFromStatus(HRESULT status) { m_lastError = CauseText(status); }
    // Why a file did not open as a project, as the storage layer found it.
    static std::wstring CauseText(HRESULT status);

    // Whether the file can be a project (a compound file with the project's stream); false
    // with the last error saying why. The file stays open for the open that follows.
    bool CheckProjectFile(const std::wstring& path);
    // The root storage the last check opened when it was of that path (the caller releases
    // it); null otherwise.
    plat::IStorage* TakeCheckedFile(const std::wstring& path);
    // The file the check opened is closed (before the file may be written meanwhile).
    void ReleaseCheckedFile();
    // Before a save over an existing file: the file copied to path".001" and, when it was
    // read from an older version than fileVersion, also to path".v<version>". True when that
    // version copy was made.
    static bool WriteBackups(const std::wstring& path, LONG loadedVersion, LONG fileVersion);

    // A new file name in this process's temporary folder for a project image; empty, with
    // the last error, when there is no temporary folder.
    std::wstring NewImagePath();
    // The bytes of the image file, which is removed; empty, with the last error, when it
    // could not be read. written tells whether the save wrote it at all.
    std::vector<std::uint8_t> TakeImage(const std::wstring& path, bool written);

private:
    std::wstring m_path;
    bool m_modified = false;
    std::wstring m_loadReport;
    std::wstring m_lastError;
    bool m_openingForeign = false;
    plat::IStorage* m_checked = nullptr;
    std::wstring m_checkedPath;
};
