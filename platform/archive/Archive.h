#pragma once
// The framework's binary archive over a File: little-endian integers, its string and
// count forms, and objects with class records, schemas and back references.
//
// Byte layout of objects: null is WORD 0; a new class is WORD 0xFFFF, WORD schema,
// WORD name length and the ASCII name, then the object; a class already written is
// WORD 0x8000|index; an object already written is WORD index; indexes from 0x7FFF on
// are WORD 0x7FFF then DWORD (0x80000000|index for a class). One index sequence,
// starting at 1, counts classes and objects in the order they are first written.
//
// Storing writes every item straight to the file (a memory file is appended to in place),
// so the file is always up to date. Loading reads ahead in blocks; Close, GetFile and the
// destructor set the file back to the first byte not yet used, so whoever looks at the
// file through the archive sees the exact position. Everything read from a file is
// checked against the bytes that remain in it before anything is allocated for it.
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/PlatformApi.h"
#include "platform/archive/Object.h"
#include "platform/file/File.h"
#include "platform/types.h"

QV_PLATFORM_API_BEGIN

namespace plat {

// The framework's archive exception with its causes.
class ArchiveException : public std::exception {
public:
    enum Cause {
        none,
        genericException,
        readOnly,   // written to an archive that loads
        endOfFile,  // read past the end of the file
        writeOnly,  // read from an archive that stores
        badIndex,   // a back reference to nothing read so far
        badClass,   // unknown class, bad class record, or not the class expected
        badSchema   // the stored schema is not the class's schema
    };

    explicit ArchiveException(Cause cause = none, std::wstring fileName = {});
    const char* what() const noexcept override { return m_what.c_str(); }

    Cause m_cause;
    std::wstring m_strFileName;

private:
    std::string m_what;
};

class Archive {
public:
    enum Mode { store = 0, load = 1 };

    // Class names longer than this are refused as a bad class when read.
    static constexpr size_t kMaxClassNameLength = 63;
    // Objects nested deeper than this (an object read or written inside the Serialize of
    // another) are refused, so that a crafted file cannot exhaust the stack.
    static constexpr int kMaxObjectDepth = 1000;

    Archive(File& file, Mode mode);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    // The file, set to the archive's position (loading reads ahead).
    File* GetFile() const;

    // Storing: flushes the file. Loading: nothing to do.
    void Flush();
    // Flushes and detaches from the file; the archive cannot be used afterwards.
    void Close();

    // --- Raw bytes ---------------------------------------------------------------
    // Reads up to count bytes and returns how many were read (short only at the end).
    size_t Read(void* buffer, size_t count);
    void Write(const void* buffer, size_t count);
    // Bytes left between the file position and the end of the file (loading).
    std::uint64_t GetRemaining() const;
    // Throws endOfFile unless at least count bytes remain.
    void EnsureAvailable(std::uint64_t count) const;
    // Exactly count bytes; endOfFile (before allocating) when fewer remain.
    std::vector<BYTE> ReadBytes(std::uint64_t count);
    // Loading: when the next count bytes equal bytes, reads past them and returns true;
    // otherwise (also when fewer remain) reads nothing and returns false. For records
    // longer than the buffer it always returns false.
    bool SkipIfNext(const BYTE* bytes, size_t count);

    // --- Numbers (little-endian) -----------------------------------------------------
    // Inline: loading takes them from the bytes read ahead, storing appends them in place to
    // a memory file; other cases go through the file's own Read and Write.
    Archive& operator<<(BYTE v) { return PutNumber(v); }
    Archive& operator<<(WORD v) { return PutNumber(v); }
    Archive& operator<<(SHORT v) { return PutNumber(v); }
    Archive& operator<<(DWORD v) { return PutNumber(v); }  // also COLORREF
    Archive& operator<<(LONG v) { return PutNumber(v); }
    Archive& operator<<(std::int64_t v) { return PutNumber(v); }
    Archive& operator<<(std::uint64_t v) { return PutNumber(v); }
    Archive& operator<<(bool v) { return PutNumber(static_cast<BYTE>(v ? 1 : 0)); }  // one byte, 0 or 1
    Archive& operator<<(float v);
    Archive& operator<<(double v);
    // A char or wchar_t would silently widen to a 32-bit integer: say which width is meant.
    Archive& operator<<(char) = delete;
    Archive& operator<<(wchar_t) = delete;

    Archive& operator>>(BYTE& v) { return GetNumber(v); }
    Archive& operator>>(WORD& v) { return GetNumber(v); }
    Archive& operator>>(SHORT& v) { return GetNumber(v); }
    Archive& operator>>(DWORD& v) { return GetNumber(v); }
    Archive& operator>>(LONG& v) { return GetNumber(v); }
    Archive& operator>>(std::int64_t& v) { return GetNumber(v); }
    Archive& operator>>(std::uint64_t& v) { return GetNumber(v); }
    Archive& operator>>(bool& v) {  // any nonzero byte is true
        BYTE b;
        GetNumber(b);
        v = b != 0;
        return *this;
    }
    Archive& operator>>(float& v);
    Archive& operator>>(double& v);

    // --- Strings ---------------------------------------------------------------------
    // Written in the Unicode form: FF, FFFE, the length in UTF-16 units (BYTE below 0xFF,
    // else FF and a WORD below 0xFFFE, else FF FFFF and a DWORD), then the units.
    // Read in that form or the 8-bit form without the marker (Windows-1252).
    Archive& operator<<(const std::wstring& text);
    Archive& operator<<(std::wstring_view text);
    Archive& operator<<(const wchar_t* text);
    Archive& operator>>(std::wstring& text);
    void WriteString(std::wstring_view text);
    std::wstring ReadString();

    // --- Counts ------------------------------------------------------------------------
    // WORD, or WORD 0xFFFF then DWORD.
    void WriteCount(std::uint64_t count);
    // A count larger than the bytes that remain throws endOfFile (every element takes
    // at least one byte).
    DWORD ReadCount();

    // --- Objects -------------------------------------------------------------------------
    // Writes null, a back reference, or the class record and the object's Serialize.
    void WriteObject(const Object* object);
    // Reads an object written by WriteObject. A new object is created from its class
    // name and belongs to the caller; a back reference returns the object read before
    // (null for the null tag). With expected set, an object of another kind is badClass.
    Object* ReadObject(const RuntimeClass* expected);
    template <class T>
    T* ReadObject() {
        static_assert(std::is_base_of_v<Object, T>);
        return static_cast<T*>(ReadObject(T::GetThisClass()));
    }

    // Reads an object the caller is to own: null is badClass, and a back reference (an
    // object read before, owned elsewhere) is badIndex.
    template <class T>
    T* ReadOwnedObject() {
        const DWORD before = m_mapCount;
        T* object = ReadObject<T>();
        if (!object) Throw(ArchiveException::badClass);
        if (m_mapCount == before) Throw(ArchiveException::badIndex);
        return object;
    }

    void WriteClass(const RuntimeClass* cls);
    // Reads a class record (new or back reference). With objectTag null, an object tag
    // in its place is badIndex; otherwise the tag is returned there and the result is null.
    const RuntimeClass* ReadClass(const RuntimeClass* expected = nullptr, UINT* schema = nullptr,
                                  DWORD* objectTag = nullptr);

    // Enters an object in the index sequence without writing or reading it.
    void MapObject(const Object* object);

    // --- Reading the rest of a file again ------------------------------------------------
    // The index sequence of a loading archive so far: the class records by index, the
    // objects only as places. A new loading archive given them (before it reads anything)
    // reads on from the same point of the same bytes; a back reference to an object read
    // before that point is badIndex there.
    struct ReadPoint {
        std::vector<const RuntimeClass*> classes;  // null where an object was entered
        std::vector<UINT> schemas;
    };
    ReadPoint GetReadPoint() const;
    void StartFromReadPoint(const ReadPoint& point);
    // Loading: true once a back reference has named an object entered before the point
    // at which GetReadPoint was last called.
    bool ReferredBackPastReadPoint() const { return m_referredBack; }

    // Writes an object (null allowed) or reads one with the pointer's class expected.
    template <class T>
    Archive& operator<<(T* object) {
        static_assert(std::is_base_of_v<Object, T>, "only framework objects are written as pointers");
        WriteObject(object);
        return *this;
    }
    template <class T>
    Archive& operator>>(T*& object) {
        static_assert(std::is_base_of_v<Object, T>, "only framework objects are read as pointers");
        object = ReadObject<T>();
        return *this;
    }

private:
    // The index of each object and class written so far, by address: open addressing over
    // a table of a power-of-two size, at most half full (index 0 marks a free place).
    class StoreIndex {
    public:
        // The index stored for key; 0 for none.
        DWORD Find(const void* key) const;
        // Stores (or replaces) key's index, which is never 0.
        void Set(const void* key, DWORD index);

    private:
        struct Entry {
            const void* key = nullptr;
            DWORD index = 0;
        };
        size_t Place(const void* key) const;
        std::vector<Entry> m_entries;
        size_t m_used = 0;
    };

    // A class entry (its class and schema) or an object entry (the object, null for index
    // 0 and for an object read before the read point): 16 bytes, as a large file enters
    // hundreds of thousands.
    class LoadEntry {
    public:
        static LoadEntry Class(const RuntimeClass* cls, UINT schema) { return {cls, schema, true, false}; }
        static LoadEntry Object(plat::Object* object) { return {object, 0, false, false}; }
        static LoadEntry Absent() { return {nullptr, 0, false, true}; }
        const RuntimeClass* cls() const { return m_isClass ? static_cast<const RuntimeClass*>(m_item) : nullptr; }
        plat::Object* object() const {
            return m_isClass ? nullptr : static_cast<plat::Object*>(const_cast<void*>(m_item));
        }
        UINT schema() const { return m_schema; }
        bool absent() const { return m_absent; }
        void Forget() { m_item = nullptr; }

    private:
        LoadEntry(const void* item, UINT schema, bool isClass, bool absent)
            : m_item(item), m_schema(schema), m_isClass(isClass), m_absent(absent) {}
        const void* m_item;
        UINT m_schema;
        bool m_isClass;
        bool m_absent;
    };

    // Little-endian on every host: the bytes are put together one by one (the compiler
    // makes this a plain load or store on little-endian machines).
    template <class T>
    Archive& PutNumber(T v) {
        using U = std::make_unsigned_t<T>;
        U u = static_cast<U>(v);
        BYTE b[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i) {
            b[i] = static_cast<BYTE>(u & 0xFF);
            u = static_cast<U>(u >> 8);
        }
        if (m_memory)
            m_memory->Put(b, sizeof(T));
        else
            WriteSlow(b, sizeof(T));
        return *this;
    }
    template <class T>
    Archive& GetNumber(T& v) {
        using U = std::make_unsigned_t<T>;
        BYTE b[sizeof(T)];
        if (static_cast<size_t>(m_readEnd - m_readNext) >= sizeof(T)) {
            std::memcpy(b, m_readNext, sizeof(T));
            m_readNext += sizeof(T);
        } else {
            ReadExact(b, sizeof(T));
        }
        U u = 0;
        for (size_t i = sizeof(T); i-- > 0;) u = static_cast<U>((u << 8) | b[i]);
        v = static_cast<T>(u);
        return *this;
    }

    void CheckStoring() const;
    void CheckLoading() const;
    void CheckOpen() const;
    void ReadExact(void* buffer, size_t count);
    // A write through the file's own Write (with the checks), a read beyond what was read
    // ahead.
    void WriteSlow(const void* buffer, size_t count);
    size_t ReadSlow(BYTE* out, size_t count);
    // Loading: sets the file back to the logical position and forgets what was read ahead.
    void SyncFile() const;
    // Loading: reads ahead until at least count bytes are buffered; false when the file
    // ends (or cannot be read) first.
    bool BufferAtLeast(size_t count);
    BYTE* Buffer() const;
    std::uint64_t LogicalPosition() const;
    void WriteStringLength(std::uint64_t length);
    std::uint64_t ReadStringLength(bool& unicode);
    void CheckMapCount() const;
    [[noreturn]] void Throw(ArchiveException::Cause cause) const;

    File* m_file;
    Mode m_mode;
    // Storing into a memory file (of that very class): its bytes are appended in place.
    // Loading: [m_readNext, m_readEnd) are the bytes read ahead. Both stay empty otherwise,
    // so the inline paths fall through to the checks of the slow ones.
    MemFile* m_memory = nullptr;
    static constexpr size_t kBufferSize = 8192;
    mutable std::unique_ptr<BYTE[]> m_buffer;
    mutable const BYTE* m_readNext = nullptr;
    mutable const BYTE* m_readEnd = nullptr;
    mutable std::uint64_t m_readStart = 0;  // file position of the buffer's first byte
    mutable std::uint64_t m_length = 0;     // file length, read once for loading
    mutable bool m_lengthKnown = false;

    int m_depth = 0;       // objects being read or written, one inside the other
    DWORD m_mapCount = 1;  // next index of the one sequence (0 is the null object)
    StoreIndex m_storeMap;
    std::vector<LoadEntry> m_loadArray;
    mutable DWORD m_readPoint = 0;  // the index sequence's length at the last GetReadPoint
    bool m_referredBack = false;
};

// The program-wide version of the document being read: the file's version while a file
// is read, kCurrentDocumentVersion at all other times. Readers test it for their fields.
constexpr int kCurrentDocumentVersion = 42;
int DocumentVersion();
void SetDocumentVersion(int version);

// The program-wide modified-flags switch: on while undo steps and clipboard blocks are
// written or read, off for project files.
bool ModifiedFlagsSwitch();
void SetModifiedFlagsSwitch(bool on);

// Sets the document version (or the switch) for a scope and restores it on every exit.
class DocumentVersionScope {
public:
    explicit DocumentVersionScope(int version) : m_saved(DocumentVersion()) { SetDocumentVersion(version); }
    ~DocumentVersionScope() { SetDocumentVersion(m_saved); }
    DocumentVersionScope(const DocumentVersionScope&) = delete;
    DocumentVersionScope& operator=(const DocumentVersionScope&) = delete;

private:
    int m_saved;
};

class ModifiedFlagsScope {
public:
    explicit ModifiedFlagsScope(bool on) : m_saved(ModifiedFlagsSwitch()) { SetModifiedFlagsSwitch(on); }
    ~ModifiedFlagsScope() { SetModifiedFlagsSwitch(m_saved); }
    ModifiedFlagsScope(const ModifiedFlagsScope&) = delete;
    ModifiedFlagsScope& operator=(const ModifiedFlagsScope&) = delete;

private:
    bool m_saved;
};

}  // namespace plat

QV_PLATFORM_API_END
