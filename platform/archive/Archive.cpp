#include "platform/archive/Archive.h"

#include <cstring>
#include <limits>

#include "platform/text/Text.h"

namespace plat {

namespace {

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr DWORD kBigClassTag = 0x80000000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kMaxMapCount = 0x3FFFFFFE;

const char* CauseName(ArchiveException::Cause cause) {
    switch (cause) {
        case ArchiveException::none:
            return "none";
        case ArchiveException::genericException:
            return "generic";
        case ArchiveException::readOnly:
            return "read only";
        case ArchiveException::endOfFile:
            return "end of file";
        case ArchiveException::writeOnly:
            return "write only";
        case ArchiveException::badIndex:
            return "bad index";
        case ArchiveException::badClass:
            return "bad class";
        case ArchiveException::badSchema:
            return "bad schema";
    }
    return "unknown";
}

template <typename T>
void PutLE(BYTE* out, T value) {
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        out[i] = static_cast<BYTE>(u & 0xFF);
        u = static_cast<U>(u >> 8);
    }
}

template <typename T>
T GetLE(const BYTE* in) {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = sizeof(T); i-- > 0;) u = static_cast<U>((u << 8) | in[i]);
    return static_cast<T>(u);
}

struct DepthGuard {
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    int& m_depth;
};

int g_documentVersion = kCurrentDocumentVersion;
bool g_modifiedFlagsSwitch = false;

}  // namespace

ArchiveException::ArchiveException(Cause cause, std::wstring fileName)
    : m_cause(cause), m_strFileName(std::move(fileName)) {
    m_what = std::string("archive exception: ") + CauseName(cause);
    if (!m_strFileName.empty()) m_what += ": " + ToUtf8(m_strFileName);
}

Archive::Archive(File& file, Mode mode) : m_file(&file), m_mode(mode) {
    if (mode == load) m_loadArray.push_back(LoadEntry{});  // index 0: the null object
}

Archive::~Archive() = default;

void Archive::Throw(ArchiveException::Cause cause) const {
    throw ArchiveException(cause, m_file ? m_file->GetFilePath() : std::wstring());
}

void Archive::CheckOpen() const {
    if (!m_file) Throw(ArchiveException::genericException);
}

void Archive::CheckStoring() const {
    CheckOpen();
    if (m_mode != store) Throw(ArchiveException::readOnly);
}

void Archive::CheckLoading() const {
    CheckOpen();
    if (m_mode != load) Throw(ArchiveException::writeOnly);
}

void Archive::Flush() {
    CheckOpen();
    if (m_mode == store) m_file->Flush();
}

void Archive::Close() {
    if (!m_file) return;
    Flush();
    m_file = nullptr;
}

// --- Raw bytes -------------------------------------------------------------------

size_t Archive::Read(void* buffer, size_t count) {
    CheckLoading();
    if (count == 0) return 0;
    auto* out = static_cast<BYTE*>(buffer);
    size_t done = 0;
    while (done < count) {
        const size_t n = m_file->Read(out + done, count - done);
        if (n == 0) break;
        done += n;
    }
    return done;
}

void Archive::Write(const void* buffer, size_t count) {
    CheckStoring();
    if (count) m_file->Write(buffer, count);
}

std::uint64_t Archive::GetRemaining() const {
    CheckLoading();
    if (!m_lengthKnown) {
        m_length = m_file->GetLength();
        m_lengthKnown = true;
    }
    const std::uint64_t pos = m_file->GetPosition();
    return pos >= m_length ? 0 : m_length - pos;
}

void Archive::EnsureAvailable(std::uint64_t count) const {
    if (count > GetRemaining()) Throw(ArchiveException::endOfFile);
}

void Archive::ReadExact(void* buffer, size_t count) {
    if (Read(buffer, count) != count) Throw(ArchiveException::endOfFile);
}

std::vector<BYTE> Archive::ReadBytes(std::uint64_t count) {
    EnsureAvailable(count);
    std::vector<BYTE> bytes(static_cast<size_t>(count));
    ReadExact(bytes.data(), bytes.size());
    return bytes;
}

// --- Numbers -----------------------------------------------------------------------

#define QV_ARCHIVE_INT_IO(T)             \
    Archive& Archive::operator<<(T v) {  \
        BYTE b[sizeof(T)];               \
        PutLE<T>(b, v);                  \
        Write(b, sizeof b);              \
        return *this;                    \
    }                                    \
    Archive& Archive::operator>>(T& v) { \
        BYTE b[sizeof(T)];               \
        ReadExact(b, sizeof b);          \
        v = GetLE<T>(b);                 \
        return *this;                    \
    }

QV_ARCHIVE_INT_IO(BYTE)
QV_ARCHIVE_INT_IO(WORD)
QV_ARCHIVE_INT_IO(SHORT)
QV_ARCHIVE_INT_IO(DWORD)
QV_ARCHIVE_INT_IO(LONG)
QV_ARCHIVE_INT_IO(std::int64_t)
QV_ARCHIVE_INT_IO(std::uint64_t)
#undef QV_ARCHIVE_INT_IO

Archive& Archive::operator<<(bool v) {
    return *this << static_cast<BYTE>(v ? 1 : 0);
}

Archive& Archive::operator>>(bool& v) {
    BYTE b;
    *this >> b;
    v = b != 0;
    return *this;
}

Archive& Archive::operator<<(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return *this << static_cast<DWORD>(bits);
}

Archive& Archive::operator>>(float& v) {
    DWORD bits;
    *this >> bits;
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

Archive& Archive::operator<<(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return *this << bits;
}

Archive& Archive::operator>>(double& v) {
    std::uint64_t bits;
    *this >> bits;
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

// --- Strings -----------------------------------------------------------------------

void Archive::WriteStringLength(std::uint64_t length) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
    if (length < 0xFF) {
        *this << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else if (length < 0xFFFFFFFF) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(0xFFFFFFFF) << length;
    }
}

std::uint64_t Archive::ReadStringLength(bool& unicode) {
    unicode = false;
    BYTE b;
    *this >> b;
    if (b < 0xFF) return b;
    WORD w;
    *this >> w;
    if (w == 0xFFFE) {
        // The Unicode marker: the length starts over, in the same escapes.
        unicode = true;
        *this >> b;
        if (b < 0xFF) return b;
        *this >> w;
    }
    if (w < 0xFFFF) return w;
    DWORD d;
    *this >> d;
    if (d < 0xFFFFFFFF) return d;
    std::uint64_t q;
    *this >> q;
    return q;
}

void Archive::WriteString(std::wstring_view text) {
    CheckStoring();
    // Short texts (most of them) go out in one write: marker, length and units.
    constexpr size_t kShort = 120;
    if (text.size() <= kShort) {
        BYTE record[4 + 2 * 2 * kShort];
        size_t n = 4;
        bool plain = true;
        for (wchar_t c : text) {
            const auto u = static_cast<std::uint32_t>(c);
            if (u >= 0xD800 && (u < 0xE000 || u > 0xFFFF)) {
                plain = false;  // surrogates and characters beyond the first plane
                break;
            }
            record[n++] = static_cast<BYTE>(u & 0xFF);
            record[n++] = static_cast<BYTE>(u >> 8);
        }
        if (plain) {
            record[0] = 0xFF;
            record[1] = 0xFE;
            record[2] = 0xFF;
            record[3] = static_cast<BYTE>(text.size());
            Write(record, n);
            return;
        }
    }
    const std::vector<std::uint8_t> bytes = ToUtf16LEBytes(text);
    WriteStringLength(bytes.size() / 2);
    Write(bytes.data(), bytes.size());
}

std::wstring Archive::ReadString() {
    CheckLoading();
    bool unicode = false;
    const std::uint64_t length = ReadStringLength(unicode);
    if (length == 0) return std::wstring();
    const std::uint64_t remaining = GetRemaining();
    if (unicode ? length > remaining / 2 : length > remaining) Throw(ArchiveException::endOfFile);
    const size_t size = static_cast<size_t>(unicode ? length * 2 : length);
    BYTE small[256];
    std::vector<BYTE> large;
    BYTE* bytes = small;
    if (size > sizeof small) {
        large.resize(size);
        bytes = large.data();
    }
    ReadExact(bytes, size);
    if (unicode) return FromUtf16LEBytes(bytes, size);
    return FromCp1252(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

Archive& Archive::operator<<(const std::wstring& text) {
    WriteString(text);
    return *this;
}

Archive& Archive::operator<<(std::wstring_view text) {
    WriteString(text);
    return *this;
}

Archive& Archive::operator<<(const wchar_t* text) {
    WriteString(text ? std::wstring_view(text) : std::wstring_view());
    return *this;
}

Archive& Archive::operator>>(std::wstring& text) {
    text = ReadString();
    return *this;
}

// --- Counts ------------------------------------------------------------------------

void Archive::WriteCount(std::uint64_t count) {
    CheckStoring();
    if (count > 0xFFFFFFFFu) Throw(ArchiveException::genericException);
    if (count < 0xFFFF) {
        *this << static_cast<WORD>(count);
    } else {
        *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(count);
    }
}

DWORD Archive::ReadCount() {
    CheckLoading();
    WORD w;
    *this >> w;
    DWORD count = w;
    if (w == 0xFFFF) *this >> count;
    EnsureAvailable(count);
    return count;
}

// --- Objects -------------------------------------------------------------------------

void Archive::CheckMapCount() const {
    if (m_mapCount >= kMaxMapCount) Throw(ArchiveException::badIndex);
}

void Archive::MapObject(const Object* object) {
    CheckOpen();
    if (!object) return;
    CheckMapCount();
    if (m_mode == store) {
        m_storeMap[object] = m_mapCount++;
    } else {
        m_loadArray.push_back(LoadEntry{nullptr, const_cast<Object*>(object), 0});
        ++m_mapCount;
    }
}

void Archive::WriteClass(const RuntimeClass* cls) {
    CheckStoring();
    if (!cls || !cls->IsSerializable()) Throw(ArchiveException::badClass);
    const auto found = m_storeMap.find(cls);
    if (found != m_storeMap.end()) {
        const DWORD index = found->second;
        if (index < kBigObjectTag) {
            *this << static_cast<WORD>(kClassTag | index);
        } else {
            *this << kBigObjectTag << static_cast<DWORD>(kBigClassTag | index);
        }
        return;
    }
    const size_t nameLength = std::strlen(cls->m_lpszClassName);
    if (nameLength > kMaxClassNameLength) Throw(ArchiveException::badClass);
    *this << kNewClassTag << static_cast<WORD>(cls->m_wSchema) << static_cast<WORD>(nameLength);
    Write(cls->m_lpszClassName, nameLength);
    CheckMapCount();
    m_storeMap[cls] = m_mapCount++;
}

void Archive::WriteObject(const Object* object) {
    CheckStoring();
    if (!object) {
        *this << kNullTag;
        return;
    }
    const auto found = m_storeMap.find(object);
    if (found != m_storeMap.end()) {
        const DWORD index = found->second;
        if (index < kBigObjectTag) {
            *this << static_cast<WORD>(index);
        } else {
            *this << kBigObjectTag << index;
        }
        return;
    }
    if (m_depth >= kMaxObjectDepth) Throw(ArchiveException::genericException);
    WriteClass(object->GetRuntimeClass());
    CheckMapCount();
    m_storeMap[object] = m_mapCount++;
    const DepthGuard guard(m_depth);
    // Serialize is not const, but storing leaves the object as it is.
    const_cast<Object*>(object)->Serialize(*this);
}

const RuntimeClass* Archive::ReadClass(const RuntimeClass* expected, UINT* schema, DWORD* objectTag) {
    CheckLoading();
    WORD tag;
    *this >> tag;
    DWORD obTag;
    if (tag == kBigObjectTag) {
        *this >> obTag;
    } else {
        obTag = (static_cast<DWORD>(tag & kClassTag) << 16) | (tag & static_cast<WORD>(~kClassTag));
    }

    if (!(obTag & kBigClassTag)) {
        if (!objectTag) Throw(ArchiveException::badIndex);
        *objectTag = obTag;
        return nullptr;
    }

    const RuntimeClass* cls;
    UINT storedSchema;
    if (tag == kNewClassTag) {
        WORD fileSchema, nameLength;
        *this >> fileSchema >> nameLength;
        if (nameLength > kMaxClassNameLength) Throw(ArchiveException::badClass);
        char name[kMaxClassNameLength];
        ReadExact(name, nameLength);
        cls = RuntimeClass::FromName(std::string_view(name, nameLength));
        if (!cls || !cls->IsSerializable()) Throw(ArchiveException::badClass);
        if (cls->m_wSchema != fileSchema) Throw(ArchiveException::badSchema);
        storedSchema = fileSchema;
        CheckMapCount();
        m_loadArray.push_back(LoadEntry{cls, nullptr, storedSchema});
        ++m_mapCount;
    } else {
        const DWORD index = obTag & ~kBigClassTag;
        if (index == 0 || index >= m_loadArray.size() || !m_loadArray[index].cls) Throw(ArchiveException::badIndex);
        cls = m_loadArray[index].cls;
        storedSchema = m_loadArray[index].schema;
    }

    if (expected && !cls->IsDerivedFrom(expected)) Throw(ArchiveException::badClass);
    if (schema) *schema = storedSchema;
    if (objectTag) *objectTag = obTag;
    return cls;
}

Object* Archive::ReadObject(const RuntimeClass* expected) {
    UINT schema = 0;
    DWORD tag = 0;
    const RuntimeClass* cls = ReadClass(expected, &schema, &tag);

    if (!cls) {
        if (tag >= m_loadArray.size() || m_loadArray[tag].cls) Throw(ArchiveException::badIndex);
        Object* object = m_loadArray[tag].object;
        if (object && expected && !object->IsKindOf(expected)) Throw(ArchiveException::badClass);
        return object;
    }

    if (m_depth >= kMaxObjectDepth) Throw(ArchiveException::genericException);
    Object* object = cls->CreateObject();
    if (!object) Throw(ArchiveException::badClass);
    const size_t slot = m_loadArray.size();
    try {
        CheckMapCount();
        // Entered before it is read, so that it can refer back to itself.
        m_loadArray.push_back(LoadEntry{nullptr, object, 0});
        ++m_mapCount;
        const DepthGuard guard(m_depth);
        object->Serialize(*this);
    } catch (...) {
        if (slot < m_loadArray.size()) m_loadArray[slot].object = nullptr;
        delete object;
        throw;
    }
    return object;
}

// --- Program-wide state ---------------------------------------------------------------

int DocumentVersion() {
    return g_documentVersion;
}
void SetDocumentVersion(int version) {
    g_documentVersion = version;
}
bool ModifiedFlagsSwitch() {
    return g_modifiedFlagsSwitch;
}
void SetModifiedFlagsSwitch(bool on) {
    g_modifiedFlagsSwitch = on;
}

}  // namespace plat
