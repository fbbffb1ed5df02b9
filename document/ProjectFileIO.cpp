/*
 * Derives title and folder from the path, checks a file before it is opened, copies backups and
 * manages the temporary files of images. A check that succeeds leaves the root storage open in
 * m_checked under m_checkedPath. TakeCheckedFile hands it over once; otherwise the next check,
 * ReleaseCheckedFile or the destructor closes it. A failed check or image call puts its reason in
 * m_lastError, while WriteBackups reports no copy failure.
 */
#include "document/ProjectFileIO.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/file/ReplaceLock.h"
#include "platform/storage/Storage.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

constexpr DWORD kFileIOReadMode = plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE;  // 0x10

// Copies a file, replacing an older copy whole (a save killed meanwhile leaves the older
// copy); failures are ignored.
void CopyProjectBeside(const std::wstring& from, const std::wstring& to) {
    plat::CopyFileReplacing(plat::ToUtf8(from), plat::ToUtf8(to));
}

}  // namespace

std::wstring ProjectFileIO::GetTitle() const {
    if (m_path.empty()) return L"Untitled";
    const size_t slash = m_path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? m_path : m_path.substr(slash + 1);
}

std::wstring ProjectFileIO::GetFolder() const {
    const size_t slash = m_path.find_last_of(L"/\\");
    // The separator itself is dropped, so "/a.qvf" gives an empty folder just as the bare name
    // "a.qvf" does.
    return slash == std::wstring::npos ? std::wstring() : m_path.substr(0, slash);
}

std::wstring ProjectFileIO::CauseText(HRESULT hr) {
    switch (hr) {
        case STG_E_FILENOTFOUND:
            return L"The file does not exist.";
        case STG_E_PATHNOTFOUND:
            return L"Its folder does not exist.";
        case STG_E_ACCESSDENIED:
            return L"The file cannot be read.";
        case STG_E_SHAREVIOLATION:
        case STG_E_LOCKVIOLATION:
            return L"The file is in use by another program.";
        // StgOpenStorage gives this status for a file that exists but is no compound file, hence
        // the text.
        case STG_E_FILEALREADYEXISTS:
            return L"The file is not a project file.";
        case STG_E_DOCFILECORRUPT:
            return L"The file is damaged.";
        case STG_E_INSUFFICIENTMEMORY:
            return L"The file is too large.";
        default:
            return L"Storage error " + std::to_wstring(static_cast<unsigned long>(hr)) + L".";
    }
}

ProjectFileIO::~ProjectFileIO() {
    ReleaseCheckedFile();
}

void ProjectFileIO::ReleaseCheckedFile() {
    if (m_checked) m_checked->Release();
    m_checked = nullptr;
    m_checkedPath.clear();
}

plat::IStorage* ProjectFileIO::TakeCheckedFile(const std::wstring& path) {
    // Paths are compared as plain text, so another spelling of the same file does not match. The
    // exchange empties m_checked, which keeps the release below from closing the storage the
    // caller now owns.
    plat::IStorage* root = m_checkedPath == path ? std::exchange(m_checked, nullptr) : nullptr;
    ReleaseCheckedFile();
    return root;
}

bool ProjectFileIO::CheckProjectFile(const std::wstring& path) {
    m_lastError.clear();
    // The earlier file is held with exclusive sharing, so checking the same path again could be
    // refused while it is open.
    ReleaseCheckedFile();
    plat::IStorage* root = nullptr;
    HRESULT hr = plat::StgOpenStorage(path, kFileIOReadMode, &root);
    if (hr == S_OK && root) {
        plat::IStream* stream = nullptr;
        // The stream is opened only to prove that it exists; its contents are not read here.
        hr = root->OpenStream(L"MAIN", kFileIOReadMode, &stream);
        if (stream) stream->Release();
        if (hr != S_OK) {
            root->Release();
            m_lastError = L"The file holds no project.";
            return false;
        }
        // The reference from StgOpenStorage passes to m_checked without a further AddRef.
        m_checked = root;
        m_checkedPath = path;
        return true;
    }
    m_lastError = CauseText(hr);
    return false;
}

bool ProjectFileIO::WriteBackups(const std::wstring& path, LONG loadedVersion, LONG fileVersion) {
    std::error_code ec;
    if (!std::filesystem::exists(plat::ToUtf8(path), ec)) return false;
    CopyProjectBeside(path, path + L".001");
    // With fileVersion 7, "a.qvf" loaded as version 5 is copied to "a.qvf.001" and "a.qvf.v5";
    // loaded as version 7 it gets only the first copy.
    if (loadedVersion >= fileVersion) return false;
    CopyProjectBeside(path, path + L".v" + std::to_wstring(loadedVersion));
    return true;
}

std::wstring ProjectFileIO::NewImagePath() {
    // Shared by all instances and atomic, so no two calls in this process get the same number; the
    // first name ends in "memory-1.qvf".
    static std::atomic<unsigned> counter{0};
    const std::wstring folder = plat::TempFolder();
    if (folder.empty()) {
        m_lastError = L"no temporary folder";
        return {};
    }
    return folder + L"memory-" + std::to_wstring(++counter) + L".qvf";
}

std::vector<std::uint8_t> ProjectFileIO::TakeImage(const std::wstring& path, bool written) {
    const std::filesystem::path file = plat::ToUtf8(path);
    std::vector<std::uint8_t> image;
    // When nothing was written, m_lastError stays untouched and keeps the text the save may have
    // left.
    if (written) {
        std::ifstream in(file, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (image.empty()) m_lastError = L"the project file could not be read back";
    }
    // The input stream closed with the block above, before the removal. The file goes in either
    // case, and a failed removal is ignored.
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return image;
}
