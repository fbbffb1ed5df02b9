#pragma once
// Objects stored to and loaded from archive bytes, and the archive's forms of small values.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/file/File.h"

namespace qvtest {

using Bytes = std::vector<std::uint8_t>;

template <class T>
Bytes Store(T& object) {
    plat::MemFile file;
    plat::Archive ar(file, plat::Archive::store);
    object.Serialize(ar);
    ar.Close();
    return file.Data();
}

// Reads the object from the bytes as a file of the version would hold it; gives how many bytes
// were left unread.
template <class T>
std::uint64_t Load(T& object, const Bytes& bytes, int version = plat::kCurrentDocumentVersion) {
    plat::DocumentVersionScope scope(version);
    plat::MemFile file(bytes);
    plat::Archive ar(file, plat::Archive::load);
    object.Serialize(ar);
    return ar.GetRemaining();
}

// The archive's Unicode form of a short text.
inline Bytes Str(const std::wstring& text) {
    Bytes b = {0xFF, 0xFE, 0xFF, static_cast<std::uint8_t>(text.size())};
    for (wchar_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c & 0xFF));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return b;
}

inline Bytes Dword(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace qvtest
