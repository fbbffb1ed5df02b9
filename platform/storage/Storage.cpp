#include "platform/storage/Storage.h"

#include <fcntl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/file/ReplaceLock.h"
#include "platform/storage/CompoundCheck.h"
#include "platform/sys/LazyLibrary.h"
#include "platform/text/Text.h"

namespace plat {

namespace {

constexpr DWORD kAccessMask = 0x3;
constexpr DWORD kShareMask = 0x70;
constexpr std::uint64_t kMaxStreamSize = 0xFFFFFFFFu;  // sizes are 32-bit in the file

// libgsf (with libxml2 and ICU that it needs) is loaded at the first compound file.
struct GsfLibrary {
    decltype(&::gsf_infile_child_by_index) infile_child_by_index = nullptr;
    decltype(&::gsf_infile_msole_get_class_id) infile_msole_get_class_id = nullptr;
    decltype(&::gsf_infile_msole_new) infile_msole_new = nullptr;
    decltype(&::gsf_infile_name_by_index) infile_name_by_index = nullptr;
    decltype(&::gsf_infile_num_children) infile_num_children = nullptr;
    decltype(&::gsf_init) init = nullptr;
    decltype(&::gsf_input_memory_new) input_memory_new = nullptr;
    decltype(&::gsf_input_read) input_read = nullptr;
    decltype(&::gsf_input_seek) input_seek = nullptr;
    decltype(&::gsf_input_size) input_size = nullptr;
    decltype(&::gsf_input_stdio_new) input_stdio_new = nullptr;
    decltype(&::gsf_outfile_msole_new) outfile_msole_new = nullptr;
    decltype(&::gsf_outfile_msole_set_class_id) outfile_msole_set_class_id = nullptr;
    decltype(&::gsf_outfile_new_child) outfile_new_child = nullptr;
    decltype(&::gsf_output_close) output_close = nullptr;
    decltype(&::gsf_output_error) output_error = nullptr;
    decltype(&::gsf_output_stdio_new_FILE) output_stdio_new_FILE = nullptr;
    decltype(&::gsf_output_write) output_write = nullptr;
    bool ok = false;
};

const GsfLibrary& Gsf() {
    static const GsfLibrary library = [] {
        GsfLibrary l;
        static LazyLibrary so("libgsf-1.so.114");
        so.Bind(l.infile_child_by_index, "gsf_infile_child_by_index");
        so.Bind(l.infile_msole_get_class_id, "gsf_infile_msole_get_class_id");
        so.Bind(l.infile_msole_new, "gsf_infile_msole_new");
        so.Bind(l.infile_name_by_index, "gsf_infile_name_by_index");
        so.Bind(l.infile_num_children, "gsf_infile_num_children");
        so.Bind(l.init, "gsf_init");
        so.Bind(l.input_memory_new, "gsf_input_memory_new");
        so.Bind(l.input_read, "gsf_input_read");
        so.Bind(l.input_seek, "gsf_input_seek");
        so.Bind(l.input_size, "gsf_input_size");
        so.Bind(l.input_stdio_new, "gsf_input_stdio_new");
        so.Bind(l.outfile_msole_new, "gsf_outfile_msole_new");
        so.Bind(l.outfile_msole_set_class_id, "gsf_outfile_msole_set_class_id");
        so.Bind(l.outfile_new_child, "gsf_outfile_new_child");
        so.Bind(l.output_close, "gsf_output_close");
        so.Bind(l.output_error, "gsf_output_error");
        so.Bind(l.output_stdio_new_FILE, "gsf_output_stdio_new_FILE");
        so.Bind(l.output_write, "gsf_output_write");
        l.ok = so.Ok();
        if (!l.ok) return l;
        l.init();
        // libgsf describes every flaw of a broken file on stderr; the status says it for us.
        g_log_set_handler(
            "libgsf:msole",
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_MESSAGE |
                                        G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        return l;
    }();
    return library;
}

// Whether libgsf could be loaded.
bool GsfLoaded() {
    return Gsf().ok;
}

HRESULT StatusFromErrno(int err) {
    switch (err) {
        case ENOENT:
            return STG_E_FILENOTFOUND;
        case ENOTDIR:
            return STG_E_PATHNOTFOUND;
        case ENAMETOOLONG:
            return STG_E_INVALIDNAME;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return STG_E_ACCESSDENIED;
        case EMFILE:
        case ENFILE:
            return STG_E_TOOMANYOPENFILES;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return STG_E_MEDIUMFULL;
        case ENOMEM:
            return STG_E_INSUFFICIENTMEMORY;
        case EWOULDBLOCK:
            return STG_E_SHAREVIOLATION;
        case EIO:
            return STG_E_WRITEFAULT;
        default:
            return STG_E_UNKNOWN;
    }
}

// A missing file and a missing folder are told apart, as the platform does.
HRESULT StatusForMissing(const std::filesystem::path& path) {
    std::error_code ec;
    const auto parent = path.parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) return STG_E_PATHNOTFOUND;
    return STG_E_FILENOTFOUND;
}

bool ValidElementName(const std::wstring& name) {
    if (name.empty() || Utf16Length(name) > kMaxStorageNameLength) return false;
    return name.find_first_of(std::wstring_view(L"/\\:!\0", 5)) == std::wstring::npos;
}

bool ShareExclusive(DWORD mode) {
    return (mode & kShareMask) == STGM_SHARE_EXCLUSIVE;
}
bool WantsWrite(DWORD mode) {
    return (mode & kAccessMask) == STGM_WRITE || (mode & kAccessMask) == STGM_READWRITE;
}
bool KnownAccess(DWORD mode) {
    return (mode & kAccessMask) != 3;
}

std::wstring ChildKey(const std::wstring& parentKey, const std::wstring& name) {
    return parentKey + L"/" + MakeUpper(name);
}

// --- State shared by every object of one compound file -----------------------------

struct Node {
    std::wstring name;
    bool isStorage = false;
    GUID clsid{};
    std::vector<std::uint8_t> data;
    std::vector<std::shared_ptr<Node>> children;                    // in creation order
    std::unordered_map<std::wstring, std::shared_ptr<Node>> byKey;  // upper-case name

    std::shared_ptr<Node> Find(const std::wstring& childName) const {
        auto it = byKey.find(MakeUpper(childName));
        return it == byKey.end() ? nullptr : it->second;
    }
    void Put(const std::shared_ptr<Node>& child, const std::shared_ptr<Node>& replaced) {
        if (replaced) {
            std::replace(children.begin(), children.end(), replaced, child);
        } else {
            children.push_back(child);
        }
        byKey[MakeUpper(child->name)] = child;
    }
};

class DocFile {
public:
    ~DocFile() { Finish(); }

    bool writable = false;
    bool reverted = false;
    // Elements open at the moment (upper-case paths); they cannot be opened twice.
    std::set<std::wstring> openElements;

    // A file being created.
    std::filesystem::path target;
    std::filesystem::path tempPath;
    int tempFd = -1;
    int lockFd = -1;         // the file being replaced, held so that exclusive readers keep out
    ReplaceLock writerLock;  // one writer of the target at a time, until the last rename
    bool dirty = true;
    std::shared_ptr<Node> root;
    size_t elements = 1;  // directory entries the file will hold, the root included

    // A file being read: its image when it is read from memory (a file is read where
    // libgsf needs it).
    std::vector<std::uint8_t> image;
    GsfInfile* rootInfile = nullptr;

    HRESULT MakeTemp();
    HRESULT Write();
    void Finish();
};

HRESULT DocFile::MakeTemp() {
    // Beside the target, so that the rename stays on one file system. Created with the
    // usual mode less the umask, as a new file would be.
    const int fd = CreateTempBeside(target, tempPath);
    if (fd < 0) return -fd == ENOENT ? StatusForMissing(target) : StatusFromErrno(-fd);
    tempFd = fd;
    return S_OK;
}

// Class identifiers are stored with their first three fields little-endian.
void SetStoredClass(GsfOutfileMSOle* out, const GUID& id) {
    std::uint8_t b[16];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(id.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) b[4 + i] = static_cast<std::uint8_t>(id.Data2 >> (8 * i));
    for (int i = 0; i < 2; ++i) b[6 + i] = static_cast<std::uint8_t>(id.Data3 >> (8 * i));
    std::memcpy(b + 8, id.Data4, 8);
    Gsf().outfile_msole_set_class_id(out, b);
}

GUID StoredClass(GsfInput* in) {
    std::uint8_t b[16] = {};
    Gsf().infile_msole_get_class_id(reinterpret_cast<GsfInfileMSOle*>(in), b);
    GUID id;
    id.Data1 = static_cast<DWORD>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<DWORD>(b[3]) << 24));
    id.Data2 = static_cast<WORD>(b[4] | (b[5] << 8));
    id.Data3 = static_cast<WORD>(b[6] | (b[7] << 8));
    std::memcpy(id.Data4, b + 8, 8);
    return id;
}

size_t CountNodes(const Node& node) {
    size_t n = 1;
    for (const auto& c : node.children) n += CountNodes(*c);
    return n;
}

bool WriteTree(GsfOutfile* parent, const Node& node) {
    for (const auto& child : node.children) {
        const std::string name = ToUtf8(child->name);
        GsfOutput* out = Gsf().outfile_new_child(parent, name.c_str(), child->isStorage);
        if (!out) return false;
        bool ok = true;
        if (child->isStorage) {
            SetStoredClass(reinterpret_cast<GsfOutfileMSOle*>(out), child->clsid);
            ok = WriteTree(reinterpret_cast<GsfOutfile*>(out), *child);
        } else if (!child->data.empty()) {
            ok = Gsf().output_write(out, child->data.size(), child->data.data());
        }
        ok = Gsf().output_close(out) && ok;
        g_object_unref(out);
        if (!ok) return false;
    }
    return true;
}

HRESULT DocFile::Write() {
    if (tempFd < 0) {
        const HRESULT hr = MakeTemp();
        if (FAILED(hr)) return hr;
    }
    if (!GsfLoaded()) return STG_E_WRITEFAULT;
    FILE* fp = fdopen(tempFd, "wb");
    if (!fp) return StatusFromErrno(errno);
    tempFd = -1;  // the FILE owns it now

    const std::string tempName = tempPath.string();
    GsfOutput* sink = Gsf().output_stdio_new_FILE(tempName.c_str(), fp, TRUE);
    GsfOutfile* out = sink ? Gsf().outfile_msole_new(sink) : nullptr;
    bool ok = out != nullptr;
    if (ok) {
        SetStoredClass(reinterpret_cast<GsfOutfileMSOle*>(out), root->clsid);
        ok = WriteTree(out, *root);
        ok = Gsf().output_close(reinterpret_cast<GsfOutput*>(out)) && ok;
    }
    if (sink && Gsf().output_error(sink)) ok = false;
    if (out) g_object_unref(out);
    if (sink) g_object_unref(sink);

    int err = 0;
    if (std::fflush(fp) != 0 || fsync(fileno(fp)) != 0) err = errno;
    if (err == 0 && lockFd >= 0) {
        // Keep the replaced file's permissions.
        struct stat st {};
        if (fstat(lockFd, &st) == 0) fchmod(fileno(fp), st.st_mode & 07777);
    }
    if (std::fclose(fp) != 0 && err == 0) err = errno;
    if (!ok && err == 0) err = EIO;
    if (err == 0 && std::rename(tempName.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tempName.c_str());
        tempPath.clear();
        if (err == EIO) return STG_E_WRITEFAULT;
        return StatusFromErrno(err);
    }
    tempPath.clear();
    dirty = false;
    return S_OK;
}

void DocFile::Finish() {
    reverted = true;
    if (tempFd >= 0) {
        ::close(tempFd);
        tempFd = -1;
    }
    if (!tempPath.empty()) {
        ::unlink(tempPath.c_str());
        tempPath.clear();
    }
    if (lockFd >= 0) {
        ::close(lockFd);  // drops the lock
        lockFd = -1;
    }
    writerLock.Release();
    root.reset();
    if (rootInfile) {
        g_object_unref(rootInfile);
        rootInfile = nullptr;
    }
}

// --- Shared parts of the objects ------------------------------------------------------

template <class Interface>
class Counted : public Interface {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) {
            OnFinalRelease();
            delete this;
        }
        return left;
    }

protected:
    Counted(std::shared_ptr<DocFile> doc, std::wstring key) : m_doc(std::move(doc)), m_key(std::move(key)) {}
    virtual void OnFinalRelease() {
        if (!m_key.empty()) m_doc->openElements.erase(m_key);
    }

    std::shared_ptr<DocFile> m_doc;
    std::wstring m_key;  // empty for the root

private:
    ULONG m_refs = 1;
};

class ElementEnum final : public Counted<IEnumSTATSTG> {
public:
    ElementEnum(std::shared_ptr<DocFile> doc, std::vector<STATSTG> items)
        : Counted(std::move(doc), {}), m_items(std::move(items)) {}

    HRESULT Next(ULONG celt, STATSTG* elements, ULONG* fetched) override {
        if (!elements && celt) return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        while (n < celt && m_pos < m_items.size()) elements[n++] = m_items[m_pos++];
        if (fetched) *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override {
        const size_t left = m_items.size() - m_pos;
        m_pos += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        m_pos = 0;
        return S_OK;
    }

private:
    std::vector<STATSTG> m_items;
    size_t m_pos = 0;
};

// Seek arithmetic shared by both kinds of stream.
HRESULT NewPosition(std::uint64_t pos, std::uint64_t size, std::int64_t move, DWORD origin, std::uint64_t& out) {
    std::int64_t base;
    switch (origin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<std::int64_t>(pos);
            break;
        case STREAM_SEEK_END:
            base = static_cast<std::int64_t>(size);
            break;
        default:
            return STG_E_INVALIDFUNCTION;
    }
    std::int64_t target;
    if (__builtin_add_overflow(base, move, &target) || target < 0) return STG_E_INVALIDFUNCTION;
    out = static_cast<std::uint64_t>(target);
    return S_OK;
}

// --- A file being created: streams and storages in memory -------------------------------

class MemStream final : public Counted<IStream> {
public:
    MemStream(std::shared_ptr<DocFile> doc, std::wstring key, std::shared_ptr<Node> node, DWORD mode)
        : Counted(std::move(doc), std::move(key)), m_node(std::move(node)), m_mode(mode) {}

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead) *pcbRead = 0;
        if (m_doc->reverted) return STG_E_REVERTED;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        const auto& data = m_node->data;
        if (m_pos >= data.size()) return S_OK;
        const size_t n = std::min<std::uint64_t>(cb, data.size() - m_pos);
        std::memcpy(pv, data.data() + m_pos, n);
        m_pos += n;
        if (pcbRead) *pcbRead = static_cast<ULONG>(n);
        return S_OK;
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten) *pcbWritten = 0;
        if (m_doc->reverted) return STG_E_REVERTED;
        if (!WantsWrite(m_mode)) return STG_E_ACCESSDENIED;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        if (cb == 0) return S_OK;
        if (m_pos + cb > kMaxStreamSize) return STG_E_MEDIUMFULL;
        auto& data = m_node->data;
        try {
            if (m_pos + cb > data.size()) data.resize(m_pos + cb);
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        std::memcpy(data.data() + m_pos, pv, cb);
        m_pos += cb;
        m_doc->dirty = true;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }

    HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) override {
        if (m_doc->reverted) return STG_E_REVERTED;
        std::uint64_t pos;
        const HRESULT hr = NewPosition(m_pos, m_node->data.size(), move, origin, pos);
        if (FAILED(hr)) return hr;
        m_pos = pos;
        if (newPosition) *newPosition = m_pos;
        return S_OK;
    }

    HRESULT SetSize(std::uint64_t size) override {
        if (m_doc->reverted) return STG_E_REVERTED;
        if (!WantsWrite(m_mode)) return STG_E_ACCESSDENIED;
        if (size > kMaxStreamSize) return STG_E_MEDIUMFULL;
        try {
            m_node->data.resize(size);
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        m_doc->dirty = true;
        return S_OK;
    }

    HRESULT Commit(DWORD) override { return m_doc->reverted ? STG_E_REVERTED : S_OK; }

    HRESULT Revert() override {
        if (m_doc->reverted) return STG_E_REVERTED;
        m_doc->Finish();
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD statFlag) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        if (m_doc->reverted) return STG_E_REVERTED;
        *stat = STATSTG{};
        if (statFlag != STATFLAG_NONAME) stat->pwcsName = m_node->name;
        stat->type = STGTY_STREAM;
        stat->cbSize = m_node->data.size();
        stat->grfMode = m_mode;
        return S_OK;
    }

private:
    std::shared_ptr<Node> m_node;
    DWORD m_mode;
    std::uint64_t m_pos = 0;
};

class MemStorage final : public Counted<IStorage> {
public:
    MemStorage(std::shared_ptr<DocFile> doc, std::wstring key, std::shared_ptr<Node> node, DWORD mode)
        : Counted(std::move(doc), std::move(key)), m_node(std::move(node)), m_mode(mode) {}

    HRESULT CreateStream(const std::wstring& name, DWORD mode, IStream** stream) override {
        std::shared_ptr<Node> node;
        std::wstring key;
        const HRESULT hr = CreateElement(name, mode, false, node, key);
        if (FAILED(hr)) {
            if (stream) *stream = nullptr;
            return hr;
        }
        *stream = new MemStream(m_doc, key, node, mode);
        return S_OK;
    }

    HRESULT CreateStorage(const std::wstring& name, DWORD mode, IStorage** storage) override {
        std::shared_ptr<Node> node;
        std::wstring key;
        const HRESULT hr = CreateElement(name, mode, true, node, key);
        if (FAILED(hr)) {
            if (storage) *storage = nullptr;
            return hr;
        }
        *storage = new MemStorage(m_doc, key, node, mode);
        return S_OK;
    }

    HRESULT OpenStream(const std::wstring& name, DWORD mode, IStream** stream) override {
        std::shared_ptr<Node> node;
        std::wstring key;
        const HRESULT hr = OpenElement(name, mode, false, node, key);
        if (FAILED(hr)) {
            if (stream) *stream = nullptr;
            return hr;
        }
        *stream = new MemStream(m_doc, key, node, mode);
        return S_OK;
    }

    HRESULT OpenStorage(const std::wstring& name, DWORD mode, IStorage** storage) override {
        std::shared_ptr<Node> node;
        std::wstring key;
        const HRESULT hr = OpenElement(name, mode, true, node, key);
        if (FAILED(hr)) {
            if (storage) *storage = nullptr;
            return hr;
        }
        *storage = new MemStorage(m_doc, key, node, mode);
        return S_OK;
    }

    HRESULT EnumElements(IEnumSTATSTG** enumerator) override {
        if (!enumerator) return STG_E_INVALIDPOINTER;
        *enumerator = nullptr;
        if (m_doc->reverted) return STG_E_REVERTED;
        std::vector<STATSTG> items;
        for (const auto& c : m_node->children) {
            STATSTG s;
            s.pwcsName = c->name;
            s.type = c->isStorage ? STGTY_STORAGE : STGTY_STREAM;
            s.cbSize = c->isStorage ? 0 : c->data.size();
            s.clsid = c->clsid;
            items.push_back(std::move(s));
        }
        *enumerator = new ElementEnum(m_doc, std::move(items));
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD statFlag) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        if (m_doc->reverted) return STG_E_REVERTED;
        *stat = STATSTG{};
        if (statFlag != STATFLAG_NONAME) stat->pwcsName = m_key.empty() ? FromPath(m_doc->target) : m_node->name;
        stat->type = STGTY_STORAGE;
        stat->grfMode = m_mode;
        stat->clsid = m_node->clsid;
        return S_OK;
    }

    HRESULT SetClass(const GUID& clsid) override {
        if (m_doc->reverted) return STG_E_REVERTED;
        if (!WantsWrite(m_mode)) return STG_E_ACCESSDENIED;
        m_node->clsid = clsid;
        m_doc->dirty = true;
        return S_OK;
    }

    HRESULT Commit(DWORD) override {
        if (m_doc->reverted) return STG_E_REVERTED;
        if (!m_key.empty() || !m_doc->dirty) return S_OK;
        return m_doc->Write();
    }

    HRESULT Revert() override {
        if (m_doc->reverted) return STG_E_REVERTED;
        if (m_key.empty()) m_doc->Finish();
        return S_OK;
    }

protected:
    void OnFinalRelease() override {
        Counted::OnFinalRelease();
        if (!m_key.empty()) return;
        // The root's release ends the file: what was built is written unless abandoned.
        // Callers that must know whether that worked call Commit first.
        if (!m_doc->reverted && m_doc->dirty) m_doc->Write();
        m_doc->Finish();
    }

private:
    HRESULT CreateElement(const std::wstring& name, DWORD mode, bool storage, std::shared_ptr<Node>& node,
                          std::wstring& key) {
        if (m_doc->reverted) return STG_E_REVERTED;
        if (!ValidElementName(name)) return STG_E_INVALIDNAME;
        if (!KnownAccess(mode) || !ShareExclusive(mode) || !WantsWrite(mode)) return STG_E_INVALIDFLAG;
        if (!WantsWrite(m_mode)) return STG_E_ACCESSDENIED;
        key = ChildKey(m_key, name);
        if (m_doc->openElements.count(key)) return STG_E_ACCESSDENIED;
        auto existing = m_node->Find(name);
        if (existing && !(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
        // What we write must stay readable: the reader refuses larger directories.
        const size_t replaced = existing ? CountNodes(*existing) : 0;
        if (m_doc->elements - replaced + 1 > storage_detail::kMaxDirectoryEntries) return STG_E_MEDIUMFULL;
        m_doc->elements = m_doc->elements - replaced + 1;
        auto fresh = std::make_shared<Node>();
        fresh->name = name;
        fresh->isStorage = storage;
        m_node->Put(fresh, existing);
        m_doc->dirty = true;
        m_doc->openElements.insert(key);
        node = std::move(fresh);
        return S_OK;
    }

    HRESULT OpenElement(const std::wstring& name, DWORD mode, bool storage, std::shared_ptr<Node>& node,
                        std::wstring& key) {
        if (m_doc->reverted) return STG_E_REVERTED;
        if (!ValidElementName(name)) return STG_E_INVALIDNAME;
        if (!KnownAccess(mode) || !ShareExclusive(mode) || (mode & STGM_CREATE)) return STG_E_INVALIDFLAG;
        if (WantsWrite(mode) && !WantsWrite(m_mode)) return STG_E_ACCESSDENIED;
        auto found = m_node->Find(name);
        if (!found || found->isStorage != storage) return STG_E_FILENOTFOUND;
        key = ChildKey(m_key, name);
        if (m_doc->openElements.count(key)) return STG_E_ACCESSDENIED;
        m_doc->openElements.insert(key);
        node = std::move(found);
        return S_OK;
    }

    std::shared_ptr<Node> m_node;
    DWORD m_mode;
};

// --- A file being read: over libgsf ---------------------------------------------------

class GsfStream final : public Counted<IStream> {
public:
    GsfStream(std::shared_ptr<DocFile> doc, std::wstring key, GsfInput* input, std::wstring name, DWORD mode)
        : Counted(std::move(doc), std::move(key)), m_input(input), m_name(std::move(name)), m_mode(mode) {}
    ~GsfStream() override { g_object_unref(m_input); }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead) *pcbRead = 0;
        if (m_doc->reverted) return STG_E_REVERTED;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        const std::uint64_t size = Size();
        if (m_pos >= size || cb == 0) return S_OK;
        const size_t n = std::min<std::uint64_t>(cb, size - m_pos);
        // A large read, or a window that cannot be read (a damaged block further on),
        // reads just what was asked.
        if (Buffered(m_pos, n) || (n < kReadAhead && Fill(m_pos, size))) {
            std::memcpy(pv, m_buffer.data() + (m_pos - m_bufferStart), n);
        } else if (Gsf().input_seek(m_input, static_cast<gsf_off_t>(m_pos), G_SEEK_SET) ||
                   !Gsf().input_read(m_input, n, static_cast<guint8*>(pv))) {
            return STG_E_DOCFILECORRUPT;
        }
        m_pos += n;
        if (pcbRead) *pcbRead = static_cast<ULONG>(n);
        return S_OK;
    }

    HRESULT Write(const void*, ULONG, ULONG* pcbWritten) override {
        if (pcbWritten) *pcbWritten = 0;
        return m_doc->reverted ? STG_E_REVERTED : STG_E_ACCESSDENIED;
    }

    HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) override {
        if (m_doc->reverted) return STG_E_REVERTED;
        std::uint64_t pos;
        const HRESULT hr = NewPosition(m_pos, Size(), move, origin, pos);
        if (FAILED(hr)) return hr;
        m_pos = pos;
        if (newPosition) *newPosition = m_pos;
        return S_OK;
    }

    HRESULT SetSize(std::uint64_t) override { return m_doc->reverted ? STG_E_REVERTED : STG_E_ACCESSDENIED; }
    HRESULT Commit(DWORD) override { return m_doc->reverted ? STG_E_REVERTED : S_OK; }
    HRESULT Revert() override { return m_doc->reverted ? STG_E_REVERTED : S_OK; }

    HRESULT Stat(STATSTG* stat, DWORD statFlag) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        if (m_doc->reverted) return STG_E_REVERTED;
        *stat = STATSTG{};
        if (statFlag != STATFLAG_NONAME) stat->pwcsName = m_name;
        stat->type = STGTY_STREAM;
        stat->cbSize = Size();
        stat->grfMode = m_mode;
        return S_OK;
    }

private:
    // Archives read a few bytes at a time; each read of libgsf costs a seek and a block
    // look-up, so reads are served from a window read ahead of the position.
    static constexpr size_t kReadAhead = 64 * 1024;

    std::uint64_t Size() const {
        if (m_size < 0) {
            const gsf_off_t size = Gsf().input_size(m_input);
            m_size = size < 0 ? 0 : size;
        }
        return static_cast<std::uint64_t>(m_size);
    }

    bool Buffered(std::uint64_t pos, size_t n) const {
        return pos >= m_bufferStart && pos - m_bufferStart + n <= m_buffer.size();
    }

    // Reads the window at pos; false (and no window) when those bytes cannot be read.
    bool Fill(std::uint64_t pos, std::uint64_t size) {
        m_buffer.clear();
        m_bufferStart = pos;
        const size_t n = static_cast<size_t>(std::min<std::uint64_t>(kReadAhead, size - pos));
        m_buffer.resize(n);
        if (Gsf().input_seek(m_input, static_cast<gsf_off_t>(pos), G_SEEK_SET) ||
            !Gsf().input_read(m_input, n, m_buffer.data())) {
            m_buffer.clear();
            return false;
        }
        return true;
    }

    GsfInput* m_input;
    std::wstring m_name;
    DWORD m_mode;
    std::uint64_t m_pos = 0;
    mutable gsf_off_t m_size = -1;  // the stream's size never changes while it is read
    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_bufferStart = 0;
};

class GsfStorage final : public Counted<IStorage> {
public:
    GsfStorage(std::shared_ptr<DocFile> doc, std::wstring key, GsfInfile* infile, std::wstring name, DWORD mode)
        : Counted(std::move(doc), std::move(key)), m_infile(infile), m_name(std::move(name)), m_mode(mode) {
        g_object_ref(m_infile);
    }
    ~GsfStorage() override { g_object_unref(m_infile); }

    HRESULT CreateStream(const std::wstring&, DWORD, IStream** stream) override {
        if (stream) *stream = nullptr;
        return m_doc->reverted ? STG_E_REVERTED : STG_E_ACCESSDENIED;
    }
    HRESULT CreateStorage(const std::wstring&, DWORD, IStorage** storage) override {
        if (storage) *storage = nullptr;
        return m_doc->reverted ? STG_E_REVERTED : STG_E_ACCESSDENIED;
    }

    HRESULT OpenStream(const std::wstring& name, DWORD mode, IStream** stream) override {
        if (!stream) return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        GsfInput* child = nullptr;
        std::wstring key, stored;
        const HRESULT hr = OpenChild(name, mode, false, child, key, stored);
        if (FAILED(hr)) return hr;
        *stream = new GsfStream(m_doc, key, child, stored, mode);
        return S_OK;
    }

    HRESULT OpenStorage(const std::wstring& name, DWORD mode, IStorage** storage) override {
        if (!storage) return STG_E_INVALIDPOINTER;
        *storage = nullptr;
        GsfInput* child = nullptr;
        std::wstring key, stored;
        const HRESULT hr = OpenChild(name, mode, true, child, key, stored);
        if (FAILED(hr)) return hr;
        *storage = new GsfStorage(m_doc, key, reinterpret_cast<GsfInfile*>(child), stored, mode);
        g_object_unref(child);
        return S_OK;
    }

    HRESULT EnumElements(IEnumSTATSTG** enumerator) override {
        if (!enumerator) return STG_E_INVALIDPOINTER;
        *enumerator = nullptr;
        if (m_doc->reverted) return STG_E_REVERTED;
        std::vector<STATSTG> items;
        const int count = Gsf().infile_num_children(m_infile);
        for (int i = 0; i < count; ++i) {
            GsfInput* child = Gsf().infile_child_by_index(m_infile, i);
            if (!child) return STG_E_DOCFILECORRUPT;
            STATSTG s;
            const char* name = Gsf().infile_name_by_index(m_infile, i);
            s.pwcsName = FromUtf8(name ? name : "");
            if (IsStorage(child)) {
                s.type = STGTY_STORAGE;
                s.clsid = StoredClass(child);
            } else {
                s.type = STGTY_STREAM;
                s.cbSize = static_cast<std::uint64_t>(std::max<gsf_off_t>(0, Gsf().input_size(child)));
            }
            g_object_unref(child);
            items.push_back(std::move(s));
        }
        *enumerator = new ElementEnum(m_doc, std::move(items));
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD statFlag) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        if (m_doc->reverted) return STG_E_REVERTED;
        *stat = STATSTG{};
        if (statFlag != STATFLAG_NONAME) stat->pwcsName = m_name;
        stat->type = STGTY_STORAGE;
        stat->grfMode = m_mode;
        stat->clsid = StoredClass(reinterpret_cast<GsfInput*>(m_infile));
        return S_OK;
    }

    HRESULT SetClass(const GUID&) override { return m_doc->reverted ? STG_E_REVERTED : STG_E_ACCESSDENIED; }
    HRESULT Commit(DWORD) override { return m_doc->reverted ? STG_E_REVERTED : S_OK; }
    HRESULT Revert() override { return m_doc->reverted ? STG_E_REVERTED : S_OK; }

protected:
    void OnFinalRelease() override {
        Counted::OnFinalRelease();
        if (m_key.empty()) m_doc->Finish();
    }

private:
    static bool IsStorage(GsfInput* child) {
        return Gsf().infile_num_children(reinterpret_cast<GsfInfile*>(child)) >= 0;
    }

    HRESULT OpenChild(const std::wstring& name, DWORD mode, bool storage, GsfInput*& child, std::wstring& key,
                      std::wstring& stored) {
        if (m_doc->reverted) return STG_E_REVERTED;
        if (!ValidElementName(name)) return STG_E_INVALIDNAME;
        if (!KnownAccess(mode) || !ShareExclusive(mode) || (mode & STGM_CREATE)) return STG_E_INVALIDFLAG;
        if (WantsWrite(mode)) return STG_E_ACCESSDENIED;
        const int count = Gsf().infile_num_children(m_infile);
        for (int i = 0; i < count; ++i) {
            const char* childName = Gsf().infile_name_by_index(m_infile, i);
            if (!childName) continue;
            std::wstring wide = FromUtf8(childName);
            if (!EqualsNoCase(wide, name)) continue;
            GsfInput* input = Gsf().infile_child_by_index(m_infile, i);
            if (!input) return STG_E_DOCFILECORRUPT;
            if (IsStorage(input) != storage) {
                g_object_unref(input);
                return STG_E_FILENOTFOUND;
            }
            key = ChildKey(m_key, name);
            if (m_doc->openElements.count(key)) {
                g_object_unref(input);
                return STG_E_ACCESSDENIED;
            }
            m_doc->openElements.insert(key);
            child = input;
            stored = std::move(wide);
            return S_OK;
        }
        return STG_E_FILENOTFOUND;
    }

    GsfInfile* m_infile;
    std::wstring m_name;
    DWORD m_mode;
};

HRESULT StatusOfCheck(storage_detail::ImageCheck check) {
    using storage_detail::ImageCheck;
    switch (check) {
        case ImageCheck::ok:
            return S_OK;
        case ImageCheck::notCompound:
            return STG_E_FILEALREADYEXISTS;
        case ImageCheck::corrupt:
            return STG_E_DOCFILECORRUPT;
        case ImageCheck::tooLarge:
            return STG_E_INSUFFICIENTMEMORY;
    }
    return STG_E_DOCFILECORRUPT;
}

// The root over libgsf's reader of source (which it takes over).
HRESULT OpenSource(std::shared_ptr<DocFile> doc, GsfInput* source, const std::wstring& name, DWORD mode,
                   IStorage** storage) {
    if (!source) return STG_E_INSUFFICIENTMEMORY;
    GError* error = nullptr;
    GsfInfile* infile = Gsf().infile_msole_new(source, &error);
    g_object_unref(source);
    if (error) g_error_free(error);
    if (!infile) return STG_E_DOCFILECORRUPT;
    doc->rootInfile = infile;
    *storage = new GsfStorage(doc, {}, infile, name, mode);
    return S_OK;
}

HRESULT OpenImage(std::shared_ptr<DocFile> doc, const std::wstring& name, DWORD mode, IStorage** storage) {
    const HRESULT checked = StatusOfCheck(storage_detail::CheckCompoundImage(doc->image.data(), doc->image.size()));
    if (FAILED(checked)) return checked;
    if (!GsfLoaded()) return STG_E_INSUFFICIENTMEMORY;
    GsfInput* source = Gsf().input_memory_new(doc->image.data(), static_cast<gsf_off_t>(doc->image.size()), FALSE);
    return OpenSource(std::move(doc), source, name, mode, storage);
}

}  // namespace

HRESULT StgCreateDocfile(const std::wstring& path, DWORD mode, IStorage** storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (path.empty()) return STG_E_INVALIDNAME;
    if (!KnownAccess(mode) || !WantsWrite(mode)) return STG_E_INVALIDFLAG;

    auto doc = std::make_shared<DocFile>();
    doc->writable = true;
    doc->target = ToPath(path);

    // Another writer of the same file, alive, refuses us; one that died left its lock free.
    if (const int err = doc->writerLock.Acquire(doc->target, false); err != 0) {
        if (err == EWOULDBLOCK) return STG_E_SHAREVIOLATION;
        return err == ENOENT ? StatusForMissing(doc->target) : StatusFromErrno(err);
    }
    struct stat st {};
    if (::stat(doc->target.c_str(), &st) == 0) {
        if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
        if (!S_ISREG(st.st_mode)) return STG_E_ACCESSDENIED;
        // The file it replaces must be writable, and nobody may hold it open exclusively.
        const int fd = ::open(doc->target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return StatusFromErrno(errno);
        doc->lockFd = fd;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) return STG_E_SHAREVIOLATION;
    } else if (errno != ENOENT) {
        return StatusFromErrno(errno);
    }
    // The new file is started at once, so that a folder we cannot write to fails here.
    const HRESULT hr = doc->MakeTemp();
    if (FAILED(hr)) return hr;
    doc->root = std::make_shared<Node>();
    doc->root->isStorage = true;
    *storage = new MemStorage(doc, {}, doc->root, mode);
    return S_OK;
}

HRESULT StgOpenStorage(const std::wstring& path, DWORD mode, IStorage** storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (path.empty()) return STG_E_INVALIDNAME;
    if (!KnownAccess(mode) || WantsWrite(mode) || (mode & STGM_CREATE)) return STG_E_INVALIDFLAG;

    auto doc = std::make_shared<DocFile>();
    const std::filesystem::path file = ToPath(path);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? StatusForMissing(file) : StatusFromErrno(errno);
    doc->lockFd = fd;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return STG_E_ACCESSDENIED;
    const DWORD share = mode & kShareMask;
    const int lock = share == STGM_SHARE_EXCLUSIVE ? LOCK_EX : share == STGM_SHARE_DENY_NONE ? 0 : LOCK_SH;
    if (lock && flock(fd, lock | LOCK_NB) != 0) return STG_E_SHAREVIOLATION;
    const size_t size = static_cast<size_t>(st.st_size);
    const HRESULT checked = StatusOfCheck(storage_detail::CheckCompoundFile(fd, size));
    if (FAILED(checked)) return checked;
    // libgsf reads the file where it needs it, the bytes of a large stream passing through
    // memory once as it is read. It opens the file again for each element it opens, by the
    // name of the descriptor held here: the same file, whatever is at its path by then.
    if (!GsfLoaded()) return STG_E_READFAULT;
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    GError* error = nullptr;
    GsfInput* source = Gsf().input_stdio_new(name.c_str(), &error);
    if (error) g_error_free(error);
    if (!source) return STG_E_READFAULT;
    return OpenSource(std::move(doc), source, path, mode, storage);
}

HRESULT StgOpenStorageOnMemory(std::vector<std::uint8_t> image, IStorage** storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    auto doc = std::make_shared<DocFile>();
    doc->image = std::move(image);
    return OpenImage(std::move(doc), {}, STGM_READ | STGM_SHARE_EXCLUSIVE, storage);
}

FileException::Cause FileCauseFromStatus(HRESULT hr) {
    if (SUCCEEDED(hr)) return FileException::none;
    switch (static_cast<std::uint32_t>(hr)) {
        case 0x80030002:
            return FileException::fileNotFound;
        case 0x80030003:
        case 0x800300FC:
            return FileException::badPath;
        case 0x80030004:
            return FileException::tooManyOpenFiles;
        case 0x80030005:
            return FileException::accessDenied;
        case 0x80030020:
            return FileException::sharingViolation;
        case 0x80030021:
            return FileException::lockViolation;
        case 0x80030070:
            return FileException::diskFull;
        case 0x8003001D:
        case 0x8003001E:
            return FileException::hardIO;
        case 0x80030050:
        case 0x800300FB:
        case 0x80030109:
            return FileException::invalidFile;
        default:
            return FileException::genericException;
    }
}

}  // namespace plat
