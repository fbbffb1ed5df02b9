/*
 * Keeps a component's macros and fixed code sections together with the user's changes, and merges
 * the two again whenever the code file is read. m_owned holds the records, while the working,
 * code-file and customised lists only point into it, and Collect destroys what none of them refers
 * to. Edits just flag records in the working list; RebuildCustomisedList gathers the flagged ones
 * before a reload or a save. A reload then runs LoadCodeFile and Reconcile, which matches records
 * by prototype. Replaced code-file texts are kept beside their prototypes so that a customisation
 * can be undone.
 */
#include "components/host/CCustomCode.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "components/host/CCodeFileParser.h"
#include "model/CNames.h"
#include "platform/file/File.h"
#include "platform/text/Text.h"

QV_IMPLEMENT_SERIAL(CCustomCode, plat::Object, 1)

std::wstring TypeCodeToCTypeName(int code) {
    switch (code) {
        case 0:
            return L"char";
        case 1:
            return L"short";
        case 2:
            return L"char*";
        case 3:
            return L"float";
        case 5:
            return L"long";
        case 6:
            return L"bool";
        case 7:
            return L"ushort";
        case 8:
            return L"ulong";
        // Code 4 and the -1 a FunctionSignature starts with both end here, as "void".
        default:
            return L"void";
    }
}

namespace {

void Erase(std::vector<Function*>& list, const Function* record) {
    // Takes out the pointer only; the record lives on in m_owned until Collect runs.
    list.erase(std::remove(list.begin(), list.end(), record), list.end());
}

}  // namespace

CCustomCode::CCustomCode(const std::wstring& codeFilePath) {
    SetCodeFile(codeFilePath);
}

CCustomCode::~CCustomCode() {
    Reset(true);
}

Function* CCustomCode::Adopt(std::unique_ptr<Function> record) {
    // The vector may move its unique_ptrs as it grows, but the records stay where they are, so the
    // returned pointer holds. It must be put into one of the lists before the next Collect, or the
    // record is destroyed.
    m_owned.push_back(std::move(record));
    return m_owned.back().get();
}

void CCustomCode::Collect() {
    std::unordered_set<const Function*> live(m_working.begin(), m_working.end());
    live.insert(m_codeFile.begin(), m_codeFile.end());
    live.insert(m_customised.begin(), m_customised.end());
    // Pointers to records outside the three lists dangle after this, so callers must be done with
    // them.
    std::erase_if(m_owned, [&](const std::unique_ptr<Function>& f) { return live.count(f.get()) == 0; });
}

// --- Code file -------------------------------------------------------------------------

void CCustomCode::SetCodeFile(const std::wstring& path) {
    if (path.empty()) return;
    m_codeFilePath = path;
    // Gathers the flagged records while the working list still exists. LoadCodeFile empties that
    // list and carries over only what m_customised holds, so edits not gathered here would be
    // lost.
    RebuildCustomisedList();
    LoadCodeFileIfSet();
    Reconcile();
}

void CCustomCode::LoadCodeFile(const std::wstring& path) {
    if (path.empty()) return;
    // Keeps the customised records but empties the working list, which stays empty until Reconcile
    // fills it.
    Reset(false);
    CCodeFileParser parser(path);
    for (auto& record : parser.TakeSections()) m_codeFile.push_back(Adopt(std::move(record)));
    for (auto& record : parser.TakeMacros()) m_codeFile.push_back(Adopt(std::move(record)));
}

void CCustomCode::LoadCodeFileIfSet() {
    if (!m_codeFilePath.empty()) LoadCodeFile(m_codeFilePath);
}

void CCustomCode::Reset(bool discard) {
    std::vector<std::unique_ptr<Function>> copies;
    // The customised pointers refer to records in m_owned, which is cleared below, so the records
    // are copied first and the copies adopted afterwards.
    if (!discard)
        for (const Function* record : m_customised) copies.push_back(std::make_unique<Function>(*record));
    m_working.clear();
    m_codeFile.clear();
    m_customised.clear();
    // The saved texts belong to the old reading of the code file; Reconcile saves them anew from
    // the fresh records.
    m_savedCode.clear();
    m_savedPrototypes.clear();
    m_owned.clear();
    for (auto& copy : copies) m_customised.push_back(Adopt(std::move(copy)));
}

void CCustomCode::Reconcile() {
    if (!m_customised.empty() && !m_codeFile.empty()) {
        for (Function* record : m_codeFile) {
            const std::wstring prototype = record->BuildPrototype();
            // The whole prototype is compared, so a macro whose signature changed in the code file
            // finds no match, and its customisation is added as a separate record further down.
            auto match = std::find_if(m_customised.begin(), m_customised.end(),
                                      [&](const Function* c) { return c->BuildPrototype() == prototype; });
            if (match == m_customised.end()) continue;
            const Function* custom = *match;
            // Text and prototype are pushed together, as the two vectors are paired by index. This
            // must happen before ClearCode, while the record still has the code file's text.
            m_savedCode.push_back(record->GetCode());
            m_savedPrototypes.push_back(prototype);
            record->ClearCode();
            record->SetCodeText(custom->GetCode());
            record->SetCustomised(1);
            // Only the list entry goes; custom stays valid until Collect. From here on
            // m_customised holds just the records not yet placed, and RebuildCustomisedList makes
            // it complete again.
            m_customised.erase(match);
            // A customised record still in the working list (a reconcile without a fresh
            // read) goes with it.
            Erase(m_working, custom);
        }
    }
    // With A and B in the code file and customised records for A and X, the working list becomes A
    // with the user's code, B, and then X.
    m_working = m_codeFile;
    // Only customised records are ever written; one read with the flag clear would show now
    // and vanish at the next save, so it is not taken.
    std::erase_if(m_customised, [](const Function* record) { return !record->IsCustomised(); });
    for (Function* record : m_customised) {
        if (std::find(m_working.begin(), m_working.end(), record) != m_working.end()) continue;
        // A record without counterpart keeps the id it was read with unless a working record
        // has it (a file from another control, or a code file that grew): look-ups by id would
        // find the other record.
        auto taken = [this](int id) {
            return std::any_of(m_working.begin(), m_working.end(),
                               [id](const Function* f) { return f->GetId() == id; });
        };
        if (taken(record->GetId())) {
            // Takes the lowest free id from 1. If an added macro has id 3 and the code file now
            // has macros 1 to 4, it becomes 5. Records placed in earlier rounds are already in
            // m_working, so two of them cannot get the same id.
            int id = 1;
            while (taken(id)) ++id;
            record->SetId(id);
        }
        m_working.push_back(record);
    }
    Collect();
}

void CCustomCode::RebuildCustomisedList() {
    // Follows the order of the working list. A customised record that is not in that list is
    // dropped here and destroyed by Collect.
    m_customised.clear();
    for (Function* record : m_working)
        if (record->IsCustomised()) m_customised.push_back(record);
    Collect();
}

// --- Persistence -----------------------------------------------------------------------

void CCustomCode::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        // Stores the list as it stands, so RebuildCustomisedList must run first for recent edits
        // to be included, as WriteCustomCodeFile does.
        ar << static_cast<LONG>(m_customised.size());
        for (const Function* record : m_customised) ar.WriteObject(record);
        return;
    }
    LONG count = 0;
    ar >> count;
    // Clears the pointers only. The working list and its records stay intact until Reconcile or a
    // reload, which is what lets ImportFromFile go back after a failed read.
    m_customised.clear();
    for (LONG i = 0; i < count; ++i) {
        // The archive hands over a new record; a null or a second reference to one record is
        // refused, as either would break the ownership of the records.
        std::unique_ptr<Function> record(ar.ReadOwnedObject<Function>());
        m_customised.push_back(Adopt(std::move(record)));
    }
}

void CCustomCode::WriteCustomCodeFile(plat::Archive& ar) {
    RebuildCustomisedList();
    ar.WriteString(kCustomCodeFileMarker);
    Serialize(ar);
}

bool CCustomCode::ReadCustomCodeFile(plat::Archive& ar) {
    // A file too short for the header is no customised-code file either.
    std::wstring header;
    try {
        header = ar.ReadString();
    } catch (const plat::ArchiveException&) {
        return false;
    }
    // Up to here nothing in the store has changed, so returning false leaves it as it was.
    if (header != kCustomCodeFileMarker) return false;
    Serialize(ar);
    // With a code file set, this rereads it and carries the records just loaded across, so the
    // import replaces the earlier customisations instead of adding to them.
    LoadCodeFileIfSet();
    Reconcile();
    // Reconcile removed the matched records from the customised list; this puts their merged
    // counterparts in.
    RebuildCustomisedList();
    return true;
}

CCustomCode::FileResult CCustomCode::ExportToFile(const std::wstring& path) {
    plat::MemFile memory;
    {
        // The inner block ends the archive before the memory file is read below.
        plat::Archive ar(memory, plat::Archive::store);
        WriteCustomCodeFile(ar);
        ar.Close();
    }
    // Written beside the old file and renamed over it only when complete.
    const std::filesystem::path target = plat::ToPath(path);
    std::filesystem::path temporary = target;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(memory.Data().data()),
                  static_cast<std::streamsize>(memory.Data().size()));
        // Closing before the test makes a failure to flush the last bytes count as well. A file
        // that could not be opened also ends up in this branch, since the stream stays failed.
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            return FileResult::cannotOpen;
        }
    }
    std::error_code ec;
    // Both names are in the same directory, so the rename replaces the target in one step, and on
    // failure the old file is still there.
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return FileResult::cannotOpen;
    }
    return FileResult::ok;
}

CCustomCode::FileResult CCustomCode::ImportFromFile(const std::wstring& path) {
    std::ifstream in(plat::ToPath(path), std::ios::binary);
    if (!in) return FileResult::cannotOpen;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plat::MemFile memory(std::move(bytes));
    try {
        plat::Archive ar(memory, plat::Archive::load);
        // An unreadable or different header is reported as notCustomCode; an archive error after
        // the header reaches the handlers below and is reported as damaged.
        if (!ReadCustomCodeFile(ar)) return FileResult::notCustomCode;
        return FileResult::ok;
    } catch (const plat::ArchiveException&) {
        // Back to the customisations held before: the list the load began to replace refers
        // to the working records, which the load has not touched yet.
        RebuildCustomisedList();
        return FileResult::damaged;
    } catch (const plat::FileException&) {
        RebuildCustomisedList();
        return FileResult::damaged;
    }
}

// --- Queries ---------------------------------------------------------------------------

std::wstring CCustomCode::GetName(int index) const {
    // Takes a position in the working list, not an id; positions can shift when a macro is removed
    // or the file is reread.
    return index >= 0 && index < GetCount() ? m_working[static_cast<size_t>(index)]->GetName() : std::wstring();
}

int CCustomCode::GetId(int index) const {
    return index >= 0 && index < GetCount() ? m_working[static_cast<size_t>(index)]->GetId() : -1;
}

Function* CCustomCode::FindFunction(int id) const {
    // Searches the working list only, so between LoadCodeFile and Reconcile nothing is found. Most
    // queries and changes by id rest on this look-up.
    for (Function* record : m_working)
        if (record->GetId() == id) return record;
    return nullptr;
}

Function* CCustomCode::FindByName(const std::wstring& name) const {
    for (Function* record : m_working)
        if (record->GetName() == name) return record;
    return nullptr;
}

std::wstring CCustomCode::GetPrototype(int id) const {
    const Function* f = FindFunction(id);
    return f ? f->BuildPrototype() : std::wstring();
}

std::wstring CCustomCode::GetSecondText(int id) const {
    const Function* f = FindFunction(id);
    return f ? f->GetSecondText() : std::wstring();
}

int CCustomCode::GetReturnTypeCode(int id) const {
    const Function* f = FindFunction(id);
    return f ? ParseVarTypeName(f->GetReturnType()) : -1;
}

int CCustomCode::GetParamCount(int id) const {
    const Function* f = FindFunction(id);
    return f ? f->GetParamCount() : -1;
}

std::wstring CCustomCode::GetCodeFileVersion(int id) const {
    const Function* f = FindFunction(id);
    if (!f) return std::wstring();
    const std::wstring prototype = f->BuildPrototype();
    // The saved text is found by prototype, not by id. An empty result means an unknown id, no
    // saved version, or a saved text that is itself empty.
    for (size_t k = 0; k < m_savedPrototypes.size() && k < m_savedCode.size(); ++k)
        if (m_savedPrototypes[k] == prototype) return m_savedCode[k];
    return std::wstring();
}

bool CCustomCode::IsFromCodeFile(int id) const {
    const Function* f = FindFunction(id);
    return f && f->IsFromCodeFile();
}

bool CCustomCode::IsCustomised(int id) const {
    const Function* f = FindFunction(id);
    return f && f->IsCustomised();
}

bool CCustomCode::IsPrivate(int id) const {
    const Function* f = FindFunction(id);
    return f && f->IsPrivate();
}

bool CCustomCode::IsOverridden(const std::wstring& name) const {
    const Function* f = FindByName(name);
    // Both flags are needed: a macro the user added is customised but replaces nothing in the code
    // file.
    return f && f->IsFromCodeFile() && f->IsCustomised();
}

bool CCustomCode::IsFixedSectionName(const std::wstring& name) const {
    const std::string narrow = plat::ToCp1252(name);
    // Compares with the record name, such as "[Defines]", not with the block name used in the
    // file's tags.
    for (const auto& [id, section] : CodeFileSectionTable())
        if (narrow == section.recordName) return true;
    return false;
}

std::wstring CCustomCode::GetCodeByName(const std::wstring& name) const {
    const Function* f = FindByName(name);
    return f ? f->GetCode() : std::wstring();
}

std::wstring CCustomCode::GetCodeById(int id) const {
    const Function* f = FindFunction(id);
    return f ? f->GetCode() : std::wstring();
}

std::wstring CCustomCode::GetParameterName(int id, int i) const {
    const Function* f = FindFunction(id);
    return f ? f->GetParameterName(i) : std::wstring();
}

int CCustomCode::GetParamTypeCode(int id, int i) const {
    const Function* f = FindFunction(id);
    // A macro can have parameter names without types when the code file lists only the names; that
    // gives -1, as an unknown id does.
    if (!f || f->GetParameterTypeCount() == 0) return -1;
    return ParseVarTypeName(f->GetParameterType(i));
}

std::vector<Function*> CCustomCode::GetMacroFunctions() const {
    std::vector<Function*> out;
    for (Function* record : m_working)
        if (!record->IsFromCodeFile()) out.push_back(record);
    return out;
}

// --- Changes ---------------------------------------------------------------------------

void CCustomCode::SetCode(int id, const std::wstring& text) {
    Function* f = FindFunction(id);
    if (!f) return;
    // Saves the code file's text on the first change only. If the file has "A" and the code is set
    // to "B" and then "C", the saved text is still "A", and that is what RemoveCustomisation
    // brings back.
    if (f->IsFromCodeFile() && !f->IsCustomised()) {
        m_savedCode.push_back(f->GetCode());
        m_savedPrototypes.push_back(f->BuildPrototype());
    }
    f->ClearCode();
    f->SetCodeText(text);
    f->SetCustomised(1);
}

void CCustomCode::RemoveCustomisation(int id) {
    Function* f = FindFunction(id);
    if (!f || !f->IsCustomised()) return;
    // A macro the user added has no code-file version, so removing its customisation removes the
    // macro. It must leave all three lists, or Collect would keep it, and f is dangling once
    // Collect has run.
    if (!f->IsFromCodeFile()) {
        Erase(m_working, f);
        Erase(m_customised, f);
        Erase(m_codeFile, f);
        Collect();
        return;
    }
    const std::wstring prototype = f->BuildPrototype();
    for (size_t k = 0; k < m_savedPrototypes.size() && k < m_savedCode.size(); ++k) {
        if (m_savedPrototypes[k] != prototype) continue;
        f->ClearCode();
        f->SetCodeText(m_savedCode[k]);
        f->SetCustomised(0);
        // Both vectors lose the same index so that the remaining texts and prototypes stay paired.
        // A later SetCode can then save the text afresh.
        m_savedCode.erase(m_savedCode.begin() + static_cast<std::ptrdiff_t>(k));
        m_savedPrototypes.erase(m_savedPrototypes.begin() + static_cast<std::ptrdiff_t>(k));
        return;
    }
    // A customisation left apart after its macro's signature changed: no code-file version
    // to go back to, so it keeps its code and is no longer customised.
    f->SetCustomised(0);
}

int CCustomCode::AddFunction(const std::wstring& name) {
    // Picks the lowest free id: with 1 to 3 and the sections from 1000 up in use, the new macro
    // gets 4. The record joins the working list only; it counts as customised once SetCode or
    // UpdateFunction flags it.
    int id = 1;
    while (FindFunction(id)) ++id;
    m_working.push_back(Adopt(std::make_unique<Function>(id, name)));
    return id;
}

void CCustomCode::UpdateFunction(const FunctionSignature& signature) {
    Function* f = FindFunction(signature.id);
    if (!f) return;
    // Keeps the loop below inside the signature's fixed arrays: 15 becomes 12 and -1 becomes 0.
    const int count = std::clamp(signature.parameterCount, 0, FunctionSignature::kMaxParameters);
    f->SetName(signature.name);
    f->SetSecondText(signature.secondText);
    f->SetParamCount(count);
    f->SetReturnType(TypeCodeToCTypeName(signature.returnType));
    f->SetCustomised(1);
    // The old names and types go first, since the loop below appends. The macro's code is not
    // touched here.
    f->ClearParameters();
    f->SetPrivate(signature.isPrivate);
    for (int k = 0; k < count; ++k) {
        f->AddParameterName(signature.parameterNames[k]);
        f->AddParameterType(TypeCodeToCTypeName(signature.parameterTypes[k]));
    }
}
