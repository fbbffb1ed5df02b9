#include "platform/archive/Archive.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <typeinfo>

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
    if (mode == load) m_loadArray.push_back(LoadEntry::Object(nullptr));  // index 0: the null object
    // A class derived from MemFile may write in its own way: only MemFile itself is
    // appended to in place.
    if (mode == store && typeid(file) == typeid(MemFile)) m_memory = static_cast<MemFile*>(&file);
}

Archive::~Archive() {
    // An archive left without Close still hands its position to the file.
    try {
        if (m_file) SyncFile();
    } catch (...) {
    }
}

File* Archive::GetFile() const {
    if (m_file) SyncFile();
    return m_file;
}

BYTE* Archive::Buffer() const {
    if (!m_buffer) m_buffer = std::make_unique<BYTE[]>(kBufferSize);
    return m_buffer.get();
}

void Archive::SyncFile() const {
    if (m_mode == store || !m_readNext) return;
    const bool unused = m_readNext != m_readEnd;
    const std::uint64_t pos = LogicalPosition();
    m_readNext = m_readEnd = nullptr;
    if (unused) m_file->Seek(static_cast<std::int64_t>(pos), File::begin);
}

std::uint64_t Archive::LogicalPosition() const {
    if (!m_readNext) return m_file->GetPosition();
    return m_readStart + static_cast<std::uint64_t>(m_readNext - m_buffer.get());
}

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
    SyncFile();
    m_file = nullptr;
    m_memory = nullptr;
    m_readNext = m_readEnd = nullptr;
}

// --- Raw bytes -------------------------------------------------------------------

namespace {

// Reads until count bytes are in or the file has no more.
size_t ReadFully(File& file, BYTE* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        const size_t n = file.Read(out + done, count - done);
        if (n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace

size_t Archive::Read(void* buffer, size_t count) {
    if (count && static_cast<size_t>(m_readEnd - m_readNext) >= count) {
        std::memcpy(buffer, m_readNext, count);
        m_readNext += count;
        return count;
    }
    return ReadSlow(static_cast<BYTE*>(buffer), count);
}

size_t Archive::ReadSlow(BYTE* out, size_t count) {
    CheckLoading();
    if (count == 0) return 0;
    size_t done = 0;
    if (m_readNext) {
        done = static_cast<size_t>(m_readEnd - m_readNext);
        if (done) std::memcpy(out, m_readNext, done);
        m_readNext = m_readEnd = nullptr;  // the file is now at the logical position
    }
    const size_t rest = count - done;
    if (rest >= kBufferSize) return done + ReadFully(*m_file, out + done, rest);
    BYTE* const base = Buffer();
    m_readStart = m_file->GetPosition();
    size_t got = 0;
    try {
        got = ReadFully(*m_file, base, kBufferSize);
    } catch (const FileException&) {
        // Damage further on than this read needs: read just what was asked.
        m_file->Seek(static_cast<std::int64_t>(m_readStart), File::begin);
        return done + ReadFully(*m_file, out + done, rest);
    }
    const size_t n = std::min(rest, got);
    if (n) std::memcpy(out + done, base, n);
    m_readNext = base + n;
    m_readEnd = base + got;
    return done + n;
}

bool Archive::BufferAtLeast(size_t count) {
    CheckLoading();
    if (count > kBufferSize) return false;
    BYTE* const base = Buffer();
    size_t have = 0;
    if (m_readNext) {
        // The bytes not used yet move to the front, the rest of the buffer is read after them.
        have = static_cast<size_t>(m_readEnd - m_readNext);
        m_readStart += static_cast<std::uint64_t>(m_readNext - base);
        std::memmove(base, m_readNext, have);
    } else {
        m_readStart = m_file->GetPosition();
    }
    m_readNext = base;
    m_readEnd = base + have;
    const auto backToBuffered = [&] { m_file->Seek(static_cast<std::int64_t>(m_readStart + have), File::begin); };
    try {
        m_readEnd += ReadFully(*m_file, base + have, kBufferSize - have);
    } catch (const FileException&) {
        // Damage further on: just what is asked for, and if that cannot be read either,
        // the file goes back to the end of what is buffered.
        backToBuffered();
        try {
            m_readEnd += ReadFully(*m_file, base + have, count - have);
        } catch (const FileException&) {
            backToBuffered();
        }
    }
    return static_cast<size_t>(m_readEnd - m_readNext) >= count;
}

bool Archive::SkipIfNext(const BYTE* bytes, size_t count) {
    if (static_cast<size_t>(m_readEnd - m_readNext) < count && !BufferAtLeast(count)) return false;
    if (count && std::memcmp(m_readNext, bytes, count) != 0) return false;
    m_readNext += count;
    return true;
}

void Archive::Write(const void* buffer, size_t count) {
    if (m_memory && count) {
        m_memory->Put(buffer, count);
        return;
    }
    WriteSlow(buffer, count);
}

void Archive::WriteSlow(const void* buffer, size_t count) {
    CheckStoring();
    if (count) m_file->Write(buffer, count);
}

std::uint64_t Archive::GetRemaining() const {
    CheckLoading();
    if (!m_lengthKnown) {
        m_length = m_file->GetLength();
        m_lengthKnown = true;
    }
    const std::uint64_t pos = LogicalPosition();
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

size_t Archive::StoreIndex::Place(const void* key) const {
    // Addresses differ mostly in their middle bits: mixed, then the top bits taken.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    const size_t mask = m_entries.size() - 1;
    size_t i = static_cast<size_t>(bits >> 32) & mask;
    while (m_entries[i].index != 0 && m_entries[i].key != key) i = (i + 1) & mask;
    return i;
}

DWORD Archive::StoreIndex::Find(const void* key) const {
    if (m_entries.empty()) return 0;
    return m_entries[Place(key)].index;
}

void Archive::StoreIndex::Set(const void* key, DWORD index) {
    if (2 * (m_used + 1) > m_entries.size()) {
        std::vector<Entry> old = std::move(m_entries);
        m_entries.assign(old.empty() ? 64 : 2 * old.size(), Entry{});
        for (const Entry& e : old)
            if (e.index != 0) m_entries[Place(e.key)] = e;
    }
    Entry& e = m_entries[Place(key)];
    if (e.index == 0) ++m_used;
    e = Entry{key, index};
}

void Archive::CheckMapCount() const {
    if (m_mapCount >= kMaxMapCount) Throw(ArchiveException::badIndex);
}

void Archive::MapObject(const Object* object) {
    CheckOpen();
    if (!object) return;
    CheckMapCount();
    if (m_mode == store) {
        m_storeMap.Set(object, m_mapCount++);
    } else {
        m_loadArray.push_back(LoadEntry::Object(const_cast<Object*>(object)));
        ++m_mapCount;
    }
}

void Archive::WriteClass(const RuntimeClass* cls) {
    CheckStoring();
    if (!cls || !cls->IsSerializable()) Throw(ArchiveException::badClass);
    if (const DWORD index = m_storeMap.Find(cls)) {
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
    m_storeMap.Set(cls, m_mapCount++);
}

void Archive::WriteObject(const Object* object) {
    CheckStoring();
    if (!object) {
        *this << kNullTag;
        return;
    }
    if (const DWORD index = m_storeMap.Find(object)) {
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
    m_storeMap.Set(object, m_mapCount++);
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
        m_loadArray.push_back(LoadEntry::Class(cls, storedSchema));
        ++m_mapCount;
    } else {
        const DWORD index = obTag & ~kBigClassTag;
        if (index == 0 || index >= m_loadArray.size() || !m_loadArray[index].cls()) Throw(ArchiveException::badIndex);
        cls = m_loadArray[index].cls();
        storedSchema = m_loadArray[index].schema();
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
        if (tag >= m_loadArray.size() || m_loadArray[tag].cls() || m_loadArray[tag].absent())
            Throw(ArchiveException::badIndex);
        if (tag != 0 && tag < m_readPoint) m_referredBack = true;
        Object* object = m_loadArray[tag].object();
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
        m_loadArray.push_back(LoadEntry::Object(object));
        ++m_mapCount;
        const DepthGuard guard(m_depth);
        object->Serialize(*this);
    } catch (...) {
        if (slot < m_loadArray.size()) m_loadArray[slot].Forget();
        delete object;
        throw;
    }
    return object;
}

Archive::ReadPoint Archive::GetReadPoint() const {
    CheckLoading();
    ReadPoint point;
    point.classes.reserve(m_loadArray.size());
    point.schemas.reserve(m_loadArray.size());
    for (const LoadEntry& e : m_loadArray) {
        point.classes.push_back(e.cls());
        point.schemas.push_back(e.schema());
    }
    m_readPoint = static_cast<DWORD>(m_loadArray.size());
    return point;
}

void Archive::StartFromReadPoint(const ReadPoint& point) {
    CheckLoading();
    if (m_loadArray.size() != 1 || point.classes.empty() || point.classes.size() != point.schemas.size() ||
        point.classes.size() >= kMaxMapCount)
        Throw(ArchiveException::genericException);
    m_loadArray.clear();
    m_loadArray.reserve(point.classes.size());
    for (size_t i = 0; i < point.classes.size(); ++i)
        m_loadArray.push_back(point.classes[i] ? LoadEntry::Class(point.classes[i], point.schemas[i])
                              : i == 0         ? LoadEntry::Object(nullptr)
                                               : LoadEntry::Absent());
    m_mapCount = static_cast<DWORD>(point.classes.size());
    m_readPoint = m_mapCount;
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
