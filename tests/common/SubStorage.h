#pragma once
// A compound file with one sub-storage (a project file's component storage, say), created or
// opened for a persistence test; both storages are released when the object goes.
#include <string>
#include <utility>

#include "platform/storage/Storage.h"

namespace qvtest {

class SubStorage {
public:
    static SubStorage Create(const std::wstring& file, const std::wstring& name) {
        constexpr DWORD mode = plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE;
        SubStorage s;
        if (plat::StgCreateDocfile(file, mode, &s.m_root) == S_OK) s.m_root->CreateStorage(name, mode, &s.m_sub);
        return s;
    }
    static SubStorage Open(const std::wstring& file, const std::wstring& name) {
        SubStorage s;
        if (plat::StgOpenStorage(file, plat::STGM_READ | plat::STGM_SHARE_DENY_WRITE, &s.m_root) == S_OK)
            s.m_root->OpenStorage(name, plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE, &s.m_sub);
        return s;
    }
    SubStorage(SubStorage&& other) noexcept
        : m_root(std::exchange(other.m_root, nullptr)), m_sub(std::exchange(other.m_sub, nullptr)) {}
    SubStorage(const SubStorage&) = delete;
    SubStorage& operator=(const SubStorage&) = delete;
    ~SubStorage() {
        if (m_sub) m_sub->Release();
        if (m_root) m_root->Release();
    }

    // Null when the file or the sub-storage could not be made or opened.
    plat::IStorage* Get() const { return m_sub; }
    // Writes the file (created ones).
    HRESULT Commit() { return m_root ? m_root->Commit(0) : E_FAIL; }

private:
    SubStorage() = default;
    plat::IStorage* m_root = nullptr;
    plat::IStorage* m_sub = nullptr;
};

}  // namespace qvtest
