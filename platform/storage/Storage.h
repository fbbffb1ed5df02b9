#pragma once
// Compound files (the platform's structured storage): a root storage holding streams and
// further storages, each named by up to 31 UTF-16 units and found without regard to case.
//
// A file is either created (and written in one pass: the tree is kept in memory and written
// beside the old file, then renamed over it, when the root is committed or released) or
// opened read-only. One writer of a file at a time: from the create to the root's release
// the writer holds the file's replace lock (ReplaceLock.h), and a second writer gets
// STG_E_SHAREVIOLATION; temporary files a killed writer left are removed by the next one. Objects are reference counted
// as the platform's are: every pointer a function hands out carries one reference for the caller to Release.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatformApi.h"
#include "platform/file/File.h"
#include "platform/storage/StorageStatus.h"
#include "platform/types.h"

QV_PLATFORM_API_BEGIN

namespace plat {

// Access, sharing and creation flags.
inline constexpr DWORD STGM_READ = 0x00000000;
inline constexpr DWORD STGM_WRITE = 0x00000001;
inline constexpr DWORD STGM_READWRITE = 0x00000002;
inline constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
inline constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
inline constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
inline constexpr DWORD STGM_DIRECT = 0x00000000;
inline constexpr DWORD STGM_TRANSACTED = 0x00010000;
inline constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
inline constexpr DWORD STGM_CREATE = 0x00001000;

// Element types of STATSTG::type.
inline constexpr DWORD STGTY_STORAGE = 1;
inline constexpr DWORD STGTY_STREAM = 2;

inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr DWORD STGC_DEFAULT = 0;

// Longest element name in UTF-16 units (the stored field holds 32 with the terminator).
inline constexpr size_t kMaxStorageNameLength = 31;

struct STATSTG {
    std::wstring pwcsName;  // empty with STATFLAG_NONAME
    DWORD type = 0;         // STGTY_STORAGE or STGTY_STREAM
    std::uint64_t cbSize = 0;
    DWORD grfMode = 0;
    GUID clsid{};
};

class RefCounted {
public:
    virtual ULONG AddRef() = 0;
    // Drops one reference; the object goes with the last.
    virtual ULONG Release() = 0;

protected:
    virtual ~RefCounted() = default;
};

class IStream : public RefCounted {
public:
    // Reads up to cb bytes; *pcbRead (optional) gets the count, 0 at the end.
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
    virtual HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) = 0;
    virtual HRESULT SetSize(std::uint64_t size) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    // The file is written in one pass, so there is nothing to undo in one stream alone:
    // reverting a stream of a file being created abandons the whole file (the old file,
    // if any, stays as it was). On a stream of a file opened for reading it does nothing.
    virtual HRESULT Revert() = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD statFlag) = 0;
};

class IEnumSTATSTG : public RefCounted {
public:
    // Fills up to celt entries; S_OK when all celt were filled, else S_FALSE.
    virtual HRESULT Next(ULONG celt, STATSTG* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
};

class IStorage : public RefCounted {
public:
    // Stream and storage modes need STGM_SHARE_EXCLUSIVE, as the platform requires.
    virtual HRESULT CreateStream(const std::wstring& name, DWORD mode, IStream** stream) = 0;
    virtual HRESULT OpenStream(const std::wstring& name, DWORD mode, IStream** stream) = 0;
    virtual HRESULT CreateStorage(const std::wstring& name, DWORD mode, IStorage** storage) = 0;
    virtual HRESULT OpenStorage(const std::wstring& name, DWORD mode, IStorage** storage) = 0;
    // Lists the children at the time of the call.
    virtual HRESULT EnumElements(IEnumSTATSTG** enumerator) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD statFlag) = 0;
    virtual HRESULT SetClass(const GUID& clsid) = 0;
    // On the root of a file being created: write the file now (it is written again at the
    // release only when something changed since). Elsewhere S_OK.
    virtual HRESULT Commit(DWORD flags) = 0;
    // On the root of a file being created: abandon the file; every object of it is reverted.
    virtual HRESULT Revert() = 0;
};

// Creates a compound file: mode STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE
// replaces an existing file (only once the new one is complete); without STGM_CREATE an
// existing file gives STG_E_FILEALREADYEXISTS.
HRESULT StgCreateDocfile(const std::wstring& path, DWORD mode, IStorage** storage);

// Opens a compound file read-only (mode STGM_READ with a share flag; write access gives
// STG_E_INVALIDFLAG). STG_E_FILENOTFOUND when the file does not exist,
// STG_E_FILEALREADYEXISTS when it is not a compound file, STG_E_DOCFILECORRUPT when its
// structure is broken, STG_E_SHAREVIOLATION while another holder opened it exclusively.
HRESULT StgOpenStorage(const std::wstring& path, DWORD mode, IStorage** storage);

// Opens a compound file image held in memory, read-only, with the same checks.
HRESULT StgOpenStorageOnMemory(std::vector<std::uint8_t> image, IStorage** storage);

// The framework's file-exception cause for a storage status.
FileException::Cause FileCauseFromStatus(HRESULT hr);

}  // namespace plat

QV_PLATFORM_API_END
