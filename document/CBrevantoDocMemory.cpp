// Project files held in memory: opening a compound file image as a file is opened, and the
// image a save would write. The storage layer writes files only, so the image is written
// to a file of this process's temporary folder and read back.
#include "document/CBrevantoDoc.h"
#include "platform/storage/Storage.h"

bool CBrevantoDoc::OpenFromMemory(std::vector<std::uint8_t> image) {
    plat::IStorage* root = nullptr;
    const HRESULT opened = plat::StgOpenStorageOnMemory(std::move(image), &root);
    if (!ReadProjectStorage(opened, root)) return false;
    m_file.SetPath(L"");
    return true;
}

std::vector<std::uint8_t> CBrevantoDoc::SaveToMemory() {
    m_file.ClearLastError();
    const std::wstring path = m_file.NewImagePath();
    if (path.empty()) return {};
    return m_file.TakeImage(path, WriteProjectFile(path));
}
