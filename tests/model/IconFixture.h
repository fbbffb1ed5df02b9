#pragma once
// Helpers for the icon and flowline tests: archive bytes as hex, records written and read
// at a chosen document version, the language texts, and a document with real macros.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ArchiveBytes.h"
#include "engine/KTE_Exception.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/DocFixture.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"

namespace icontest {

// "FF FE ..." of the bytes.
inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

inline std::vector<std::uint8_t> FromHex(const std::string& text) {
    std::vector<std::uint8_t> out;
    int nibbles = 0, value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            continue;
        value = value * 16 + d;
        if (++nibbles == 2) {
            out.push_back(static_cast<std::uint8_t>(value));
            nibbles = value = 0;
        }
    }
    return out;
}

// The archive string of an ASCII text: FF FE FF, the length, the UTF-16 units.
inline std::string Str(const std::string& text) {
    std::string out = "FF FE FF";
    char buf[8];
    snprintf(buf, sizeof buf, " %02X", static_cast<unsigned>(text.size()));
    out += buf;
    for (char c : text) {
        snprintf(buf, sizeof buf, " %02X 00", static_cast<unsigned char>(c));
        out += buf;
    }
    return out;
}

inline std::string I32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    char buf[16];
    snprintf(buf, sizeof buf, "%02X %02X %02X %02X", u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF, u >> 24);
    return buf;
}

// The bytes an object's Serialize writes (without class record), at version 42.
template <class T>
std::vector<std::uint8_t> Record(T& object, bool modifiedSwitch = false) {
    plat::ModifiedFlagsScope flags(modifiedSwitch);
    return qvtest::Store(object);
}

// Reads bytes into object at a document version; the bytes must be used up exactly.
template <class T>
void ReadRecord(T& object, const std::string& hex, int version, bool modifiedSwitch = false) {
    plat::DocumentVersionScope v(version);
    plat::ModifiedFlagsScope flags(modifiedSwitch);
    plat::MemFile file(FromHex(hex));
    plat::Archive ar(file, plat::Archive::load);
    object.Serialize(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u) << "bytes left at version " << version;
}

// An archive of objects written with their class records.
inline std::vector<std::uint8_t> WriteObjects(const std::vector<const plat::Object*>& objects) {
    plat::MemFile file;
    plat::Archive ar(file, plat::Archive::store);
    for (const plat::Object* o : objects) ar.WriteObject(o);
    ar.Close();
    return file.Data();
}

// The language library of the program folder, for the numbered texts.
class Texts {
public:
    Texts() {
        auto library = LanguageLibrary::Load(plat::ProgramPath(L"QuorENGB.zip"));
        EXPECT_TRUE(library) << "language archive missing";
        SetResourceLibrary(library);
        KTE_SetTextLoader(&LanguageText);
    }
    ~Texts() {
        KTE_SetTextLoader(nullptr);
        SetResourceLibrary(nullptr);
    }
};

// A document with real macros.
class Project {
public:
    Project() { Add(main); }
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    void Add(BVFlowline& macro) { doc.Add(&macro); }
    Variable* Global(const std::wstring& name, int type, std::int32_t value = 0) {
        Variable* v = doc.globals.AddVariable(name, type, L"");
        if (v && type != VAR_STRING) {
            VarValue vv;
            vv.integer = value;
            if (type == VAR_FLOAT) vv.real = value;
            v->SetInitialValue(vv, std::to_wstring(value));
        }
        return v;
    }

    qvfix::TestDoc doc;
    qvfix::TestMacro main{L"Main"};
};

}  // namespace icontest
