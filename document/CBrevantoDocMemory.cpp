// Project files held in memory: opening a compound file image as a file is opened, and the
// image a save would write. The storage layer writes files only, so the image is written
// to a file of this process's temporary folder and read back.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "document/CBrevantoDoc.h"
#include "platform/storage/Storage.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

bool CBrevantoDoc::OpenFromMemory(std::vector<std::uint8_t> image) {
    plat::IStorage* root = nullptr;
    const HRESULT opened = plat::StgOpenStorageOnMemory(std::move(image), &root);
    if (!ReadProjectStorage(opened, root)) return false;
    m_path.clear();
    return true;
}

std::vector<std::uint8_t> CBrevantoDoc::SaveToMemory() {
    static std::atomic<unsigned> counter{0};
    m_lastError.clear();
    const std::wstring folder = plat::TempFolder();
    if (folder.empty()) {
        m_lastError = L"no temporary folder";
        return {};
    }
    const std::wstring path = folder + L"memory-" + std::to_wstring(++counter) + L".qvf";
    const std::filesystem::path file = plat::ToUtf8(path);
    std::vector<std::uint8_t> image;
    if (WriteProjectFile(path)) {
        std::ifstream in(file, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (image.empty()) m_lastError = L"the project file could not be read back";
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return image;
}
