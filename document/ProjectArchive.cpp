/*
 * Stores a project as one main stream of archive fields plus a numbered sub-storage for each
 * placed component, and loads it back. Both directions go through Serialize, and the reader takes
 * the fields in the writer's order, with gates on the stored version for what older files hold
 * differently. While loading, the place where the macros and globals begin is noted in m_reading,
 * so that this part can be read a second time from kept bytes for undo. Failures inside travel as
 * exceptions; the outer read and write turn them into a result and a last-error text, and release
 * the root storage.
 */
#include "document/ProjectArchive.h"

#include <algorithm>

#include "components/host/BVComponent.h"
#include "document/BVDocumentFrame.h"
#include "document/BVPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "document/ProjectFileIO.h"
#include "document/ProjectNames.h"
#include "document/ProjectRecord.h"
#include "engine/KTE_Exception.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVTreeWalk.h"
#include "model/VarManager.h"
#include "platform/com/Com.h"
#include "platform/file/PackedFile.h"
#include "platform/storage/OleStreamFile.h"
#include "platform/storage/Storage.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "targets/BVPICDevice.h"
#include "targets/PortRef.h"

namespace {

// Structured storage demands exclusive sharing for the streams and sub-storages inside a compound
// file, so both modes carry that flag.
constexpr DWORD kCreateMode = plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE;  // 0x1012
constexpr DWORD kReadMode = plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE;                             // 0x10

// A load the user or the document refused: no further message.
struct LoadAborted {};
// A file the document refuses, with the message that says why.
struct LoadRefused {
    std::wstring message;
};

// An empty optional passes silently. Otherwise the exception unwinds the whole load, and Read
// makes its message the last error.
void RefuseBadName(const std::optional<BadProjectName>& bad) {
    if (bad) throw LoadRefused{bad->Message(L"The project cannot be opened.")};
}

// Legacy component classes whose conversion is reported.
const GUID kLegacyClasses[] = {
    {0xC5A410B9, 0xAFEA, 0x4F62, {0xB6, 0xD1, 0x78, 0xB2, 0x44, 0x98, 0x01, 0x68}},
    {0x777DE3D5, 0xA662, 0x4399, {0x9E, 0xCE, 0x33, 0xF0, 0xE2, 0x53, 0xFB, 0x95}},
    {0xAAF4A11C, 0xF749, 0x4634, {0x84, 0x90, 0xAC, 0x84, 0x80, 0x54, 0x28, 0x00}},
    {0x1A1159DD, 0xCECE, 0x4111, {0xB4, 0xFB, 0x0D, 0x1A, 0x6A, 0xA8, 0x20, 0xD7}},
    {0xCFB857C1, 0xE504, 0x4E3E, {0xA9, 0xDE, 0xE2, 0xFD, 0x6B, 0x39, 0xC2, 0xA7}},
    {0xFFFEB924, 0x1FBF, 0x4BA0, {0xBC, 0xA5, 0x32, 0xF5, 0x99, 0x42, 0x6C, 0x91}},
};

bool IsLegacyClass(const GUID& id) {
    for (const GUID& g : kLegacyClasses)
        if (g == id) return true;
    return false;
}

// Writer and reader both count from 1 and step once for each listed component, so the first one
// lives in "BVCOMPSTG1". The name is the only link between a component and its storage.
std::wstring StorageName(int counter) {
    return L"BVCOMPSTG" + std::to_wstring(counter);
}

template <class T>
void Transfer(plat::Archive& ar, T& v) {
    if (ar.IsStoring())
        ar << v;
    else
        ar >> v;
}

void WriteStringList(plat::Archive& ar, const std::vector<std::wstring>& list) {
    // The count goes first, so an empty list still takes its place in the stream and
    // ReadStringList knows where to stop.
    ar.WriteCount(list.size());
    for (const auto& s : list) ar << s;
}

std::vector<std::wstring> ReadStringList(plat::Archive& ar) {
    const DWORD n = ar.ReadCount();
    std::vector<std::wstring> list;
    list.reserve(n);
    for (DWORD i = 0; i < n; ++i) list.push_back(ar.ReadString());
    return list;
}

// The records of the component calls in the macros (in the undo form), in the order of a
// walk over them.
std::vector<std::uint8_t> WriteComponentCalls(const std::vector<std::unique_ptr<BVFlowline>>& macros) {
    plat::MemFile file;
    {
        // The icons are written in the current format even when the loaded file was older.
        // ReadProgramAgain switches to the same version around each record it reads back.
        plat::DocumentVersionScope version(CBrevantoDoc::kFileVersion);
        plat::ModifiedFlagsScope modifiedFlags(false);
        plat::Archive ar(file, plat::Archive::store);
        for (const auto& m : macros) {
            for (BVCommand* icon = m->GetFirstCommand(); icon; icon = GetNextCommand(icon, nullptr, kWalkAll))
                if (icon->GetKind() == kKindComponentMacroCall) icon->Serialize(ar);
        }
        // The archive must be closed before the bytes are detached, so that nothing it still
        // buffers is missing from them.
        ar.Close();
    }
    return file.Detach();
}

}  // namespace

ProjectArchive::ProjectArchive(CBrevantoDoc& document, ProjectRecord& record, ProjectFileIO& file, BVPanelHost* panel,
                               BVComponentLoading& factory)
    : m_document(document), m_record(record), m_file(file), m_panel(panel), m_factory(factory) {}

ProjectArchive::~ProjectArchive() = default;

bool ProjectArchive::FixupAfterLoad(BVFlowline* macro) {
    bool components = false;
    for (BVCommand* icon = macro->GetFirstCommand(); icon; icon = GetNextCommand(icon, nullptr, kWalkAll)) {
        // One component call anywhere in the macro is enough to set the flag, while the fixup
        // below runs for each icon regardless.
        components = components || icon->GetKind() == kKindComponentMacroCall;
        icon->FixupAfterLoad();
    }
    return components;
}

// --- Lists -----------------------------------------------------------------------------------------

void ProjectArchive::SerializeMacros(plat::Archive& ar, CBrevantoDoc& document, ProjectRecord& record) {
    if (ar.IsStoring()) {
        ar.WriteCount(record.macros.size());
        for (auto& m : record.macros) ar.WriteObject(m.get());
        return;
    }
    const DWORD n = ar.ReadCount();
    for (DWORD i = 0; i < n; ++i) {
        std::unique_ptr<BVFlowline> macro(ar.ReadOwnedObject<BVFlowline>());
        // The document takes ownership of each macro as it is read; the record parameter serves
        // the storing branch alone.
        document.AppendMacro(std::move(macro));
    }
}

void ProjectArchive::SerializeComponentsList(plat::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(m_record.components.size());
        for (auto& c : m_record.components) {
            const auto* object = dynamic_cast<const plat::Object*>(c.get());
            // The archive can write only archive objects, so a component of another kind fails the
            // whole save instead of leaving a gap behind the count already written.
            if (!object) throw plat::ArchiveException(plat::ArchiveException::badClass);
            ar.WriteObject(object);
        }
        return;
    }
    const DWORD n = ar.ReadCount();
    for (DWORD i = 0; i < n; ++i) {
        std::unique_ptr<plat::Object> object(ar.ReadOwnedObject<plat::Object>());
        // The first pointer keeps ownership until the cast has succeeded, so an object of the
        // wrong class is deleted when the exception leaves. Only then does ownership pass to the
        // component pointer.
        auto* component = dynamic_cast<BVComponent*>(object.get());
        if (!component) throw plat::ArchiveException(plat::ArchiveException::badClass);
        object.release();
        m_record.components.Add(std::unique_ptr<BVComponent>(component));
    }
}

void ProjectArchive::WriteComponentStorages(plat::Archive& ar, plat::IStorage* storage) {
    int counter = 1;
    for (auto& c : m_record.components) {
        // The check sits inside the loop, so a project without components needs no storage here.
        if (!storage) throw plat::ArchiveException(plat::ArchiveException::genericException);
        plat::IStorage* sub = nullptr;
        const HRESULT hr = storage->CreateStorage(StorageName(counter), kCreateMode, &sub);
        if (hr != S_OK || !sub) throw plat::FileException(plat::FileCauseFromStatus(hr));
        // The class id is stamped on the sub-storage because the reader learns from there which
        // control to make.
        sub->SetClass(c->GetClassId());
        const bool saved = c->SaveToStorage(sub);
        // Released before the result is looked at, so that the exception for a failed save does
        // not leave the sub-storage open.
        sub->Release();
        if (!saved) throw plat::ArchiveException(plat::ArchiveException::genericException);
        // Custom code and images go into the main stream, not the sub-storage. They follow each
        // other component by component, and the reader must take them in the same turn.
        c->SerializeCustomCode(ar);
        c->SerializeCustomImages(ar);
        ++counter;
    }
}

void ProjectArchive::ReadComponentStorages(plat::Archive& ar, plat::IStorage* storage, LONG version, bool report) {
    // The record's list is emptied first and refilled with those that could be placed, so dropped
    // components vanish while the others keep their order.
    PlacedComponents::List loaded = m_record.components.TakeAll();
    int counter = 1;
    for (auto& c : loaded) {
        plat::IStorage* sub = nullptr;
        // Stays all zero when the sub-storage is missing or its class cannot be read; the
        // migration is asked all the same.
        GUID stored{};
        if (storage && storage->OpenStorage(StorageName(counter), kReadMode, &sub) == S_OK && sub) {
            plat::STATSTG stat;
            if (sub->Stat(&stat, plat::STATFLAG_NONAME) == S_OK) stored = stat.clsid;
        }
        const auto addLine = [this, report](const std::wstring& line) {
            if (report) m_file.AppendLoadReport(line);
        };
        const GUID migrated = m_factory.MigrateComponentClsid(stored, addLine);
        bool placed = false;
        // Placing needs both an opened sub-storage and a class to make: a zero class from the
        // migration means the component is dropped.
        if (sub && !(migrated == GUID{})) {
            bool converted = false;
            // The stored class is tested, not the migrated one, since after migration the old
            // class can no longer be told. Without a report, converted stays false.
            if (report && IsLegacyClass(stored)) {
                m_file.AppendLoadReport(DocText(636) + m_factory.GetComponentDisplayName(migrated) + L"\n\n");
                converted = true;
            }
            placed = m_factory.PlaceLoadedComponent(c.get(), migrated, sub, counter, converted);
        }
        // The placing above needs the sub-storage open, so it is released only now, whether or not
        // the placing worked.
        if (sub) sub->Release();
        // A dropped component still reads its records, so the rest of the archive stays aligned.
        if (version >= 29) c->SerializeCustomCode(ar);
        if (version >= 31) c->SerializeCustomImages(ar);
        // Versions 10 to 20 kept ten 32-bit values for each component, 40 bytes that are read and
        // thrown away to reach the next record. A version 15 file, for instance, has these but
        // neither custom code nor images.
        if (version >= 10 && version <= 20) {
            for (int i = 0; i < 10; ++i) {
                DWORD skipped = 0;
                ar >> skipped;
            }
        }
        if (placed) m_record.components.Add(std::move(c));
        // Counts dropped components too: when the second one is dropped, the third must still open
        // "BVCOMPSTG3".
        ++counter;
    }
}

// --- The archive --------------------------------------------------------------------------------------

void ProjectArchive::Serialize(plat::Archive& ar, plat::IStorage* storage) {
    m_file.ClearLoadReport();
    if (ar.IsStoring())
        WriteArchive(ar, storage);
    else
        ReadArchive(ar, storage);
}

void ProjectArchive::WriteArchive(plat::Archive& ar, plat::IStorage* storage) {
    // The order of the writes below is the file format. A new field needs a higher version number
    // and a matching gate at the same place in ReadArchive.
    plat::DocumentVersionScope version(CBrevantoDoc::kFileVersion);
    plat::ModifiedFlagsScope modifiedFlags(false);
    // Checked before the first byte is written, because the panel's record cannot be left out.
    if (!m_panel) throw plat::ArchiveException(plat::ArchiveException::genericException);
    ProjectRecord& p = m_record;
    SerializeComponentsList(ar);
    // The component list stands ahead of the version. The first string is compared by the reader
    // to tell projects of another target; the empty one is read and ignored.
    ar << CBrevantoDoc::kFileVersion << std::wstring(L"avr") << std::wstring();
    ar << (p.chip ? p.chip->GetRequestedName() : std::wstring()) << p.clock << p.speed;
    ar << p.icd.delay << p.supplementaryOn << p.codeOption1 << p.icd.breakpoints << p.icd.stackSize << p.icd.customPins;
    for (LONG pin : p.icd.pins) ar << pin;
    ar << p.icdMode << p.codeOption2;
    // Without a chip, an empty text and a list of count 0 still hold the places of these two
    // fields.
    ar << (p.chip ? p.chip->FormatConfigText(L"\r\n") : std::wstring());
    std::vector<std::wstring> options;
    if (p.chip) p.chip->GetConfigOptions(options);
    WriteStringList(ar, options);
    ar << p.supplementaryDefinitions << p.supplementaryFunctions << p.title << p.description;
    // A file without its panel record would not open again.
    if (!m_panel->SerializePanel(ar)) throw plat::ArchiveException(plat::ArchiveException::genericException);
    WriteComponentStorages(ar, storage);
    // With a frame, the placements come from the live views; without one, those kept in the record
    // are written back.
    const DocumentRoles* frame = m_document.GetRoles();
    StoreViewPlacements(ar, frame ? frame->views.GetViewPlacements() : p.viewPlacements);
    // Raw bytes without a count: the reader relies on the same fixed array size.
    ar.Write(p.programId.data(), p.programId.size());
    m_document.SetupComponentsForTarget();
    SerializeMacros(ar, m_document, p);
    p.globals->Serialize(ar);
    p.keyMap.Serialize(ar);
}

void ProjectArchive::ReadArchive(plat::Archive& ar, plat::IStorage* storage) {
    // The component list comes before the stored version in the stream, so it is read under the
    // current version. SetDocumentVersion puts the file's own version in force as soon as it is
    // known.
    plat::DocumentVersionScope versionScope(CBrevantoDoc::kFileVersion);
    plat::ModifiedFlagsScope modifiedFlags(false);
    ProjectRecord& p = m_record;
    m_file.SetOpeningForeign(false);
    SerializeComponentsList(ar);
    LONG version = 0;
    ar >> version;
    if (version < 7) {
        DocMessage(228, {}, MB_OK);
        throw LoadAborted{};
    }
    plat::SetDocumentVersion(version);
    // The gate must stay on the left: the string is read as part of the condition, and a version
    // 39 file has none, so reading it there would shift every later field.
    if (version >= 40 && ar.ReadString() != L"avr") m_file.SetOpeningForeign(true);
    if (version >= 42) ar.ReadString();
    // For files of version 43 and up the user sees the file's version beside the program's own,
    // and any answer but Yes abandons the load before a chip is looked up.
    if (version >= 43 &&
        DocMessage(348, {std::to_wstring(version), std::to_wstring(CBrevantoDoc::kFileVersion)}, MB_YESNO) != IDYES)
        throw LoadAborted{};
    std::wstring chipName;
    ar >> chipName >> p.clock >> p.speed;
    if (version >= 27) {
        ar >> p.icd.delay >> p.supplementaryOn >> p.codeOption1 >> p.icd.breakpoints >> p.icd.stackSize >>
            p.icd.customPins;
        for (LONG& pin : p.icd.pins) ar >> pin;
        if (version >= 28) ar >> p.icdMode;
        if (version >= 36) ar >> p.codeOption2;
        // The stored custom-pins flag is kept: clearing it would make the next options OK
        // overwrite the user's pins with the chip's defaults.
    } else {
        // Files before version 27 hold no in-circuit settings. The default delay is worked out
        // from the clock, which has to be read before this point.
        p.icd = IcdSettings{};
        p.icd.delay = CBrevantoDoc::DefaultIcdDelay(p.clock);
        p.supplementaryOn = p.codeOption1 = p.codeOption2 = false;
    }
    // The mode starts switched off whatever the file says; the stored value is read above only to
    // move past it.
    p.icdMode = false;
    std::wstring configText;
    std::vector<std::wstring> options;
    if (version >= 9) ar >> configText;
    if (version >= 37) options = ReadStringList(ar);
    if (version >= 16) {
        ar >> p.supplementaryDefinitions >> p.supplementaryFunctions;
        // Versions 16 to 26 stored the two texts without the switch for them, so text in either
        // one counts as switched on. A version 20 file with definitions turns it on, while version
        // 27 and later keep their stored value.
        if (version < 27 && (!p.supplementaryDefinitions.empty() || !p.supplementaryFunctions.empty()))
            p.supplementaryOn = true;
    }
    if (version >= 38) ar >> p.title >> p.description;

    int error = 0;
    p.chip = m_document.LoadDevice(chipName, error);
    if (!p.chip) {
        // Error 514 skips the message but still leads to the options, like the other errors. The
        // load goes on only if the options return 0 and a chip is then set.
        if (error != 514) {
            if (m_file.IsOpeningForeign())
                DocMessage(635, {chipName}, MB_OK);
            else
                DocMessage(262, {chipName, std::to_wstring(error)}, MB_OK);
        }
        if (m_document.EditProjectOptions() != 0 || !p.chip) throw LoadAborted{};
    }
    const DocumentRoles* frame = m_document.GetRoles();
    if (frame) frame->chip.CreateChipView();
    // A positive override from the chip wins over the clock stored in the file.
    if (p.chip->GetClockOverrideValue() > 0) p.clock = p.chip->GetClockOverrideValue();
    // For a project of another target the configuration has been read, to keep the stream in step,
    // but is not applied to the chip. Files before version 37 hand over an empty option list.
    if (!m_file.IsOpeningForeign()) {
        p.chip->ParseConfigText(configText);
        p.chip->SetConfigOptions(options);
    }
    if (version >= 21) {
        // The panel host alone reads its record, so from version 21 on a missing host fails the
        // load. Older files have no such record and get a default panel if there is a host.
        if (!m_panel || !m_panel->LoadPanel(&m_document, ar))
            throw plat::ArchiveException(plat::ArchiveException::genericException);
    } else if (m_panel) {
        m_panel->CreateDefaultPanel(&m_document);
    }
    ReadComponentStorages(ar, storage, version, true);
    // The placed components' class names name their C (a dropped one's never does).
    for (const auto& c : p.components) RefuseBadName(FindBadComponentName(*c));
    if (version >= 39) p.viewPlacements = LoadViewPlacements(ar);
    if (version >= 25) {
        const auto id = ar.ReadBytes(p.programId.size());
        std::copy(id.begin(), id.end(), p.programId.begin());
    }
    m_document.SetupComponentsForTarget();
    // The first undo step can read the program again from here, unless the program refers
    // back to an object read before it.
    m_reading = std::make_unique<LoadedProjectProgram>();
    // Position and read point belong together and must be taken before SerializeMacros reads
    // anything, since ReadProgramAgain seeks to the one and starts from the other.
    m_reading->at = ar.GetFile()->GetPosition();
    m_reading->point = ar.GetReadPoint();
    m_reading->version = version;
    SerializeMacros(ar, m_document, p);
    p.globals->Serialize(ar);
    // Names are checked once both macros and globals are in, and before the views are reopened and
    // the fixups run.
    RefuseBadName(FindBadProjectName(p.macros, *p.globals, {}));
    // Asked right after the globals and before the key map, because the second read covers just
    // the macros and globals.
    if (ar.ReferredBackPastReadPoint()) m_reading.reset();
    p.keyMap.Serialize(ar);
    m_document.ReopenStoredViews();
    bool componentFixups = false;
    // The call stands left of the || on purpose: the other way round, the first macro with a
    // component call would keep the fixups of all later macros from running.
    for (auto& m : p.macros) componentFixups = FixupAfterLoad(m.get()) || componentFixups;
    // Written only after the fixups of all macros, so the records hold the icons in their final
    // state.
    if (componentFixups && m_reading) m_reading->componentCalls = WriteComponentCalls(p.macros);
    if (!m_file.GetLoadReport().empty() && frame) frame->alerts.ShowLoadReport(DocText(612) + m_file.GetLoadReport());
    CBrevantoDoc::SetLoadedVersion(version);
}

// --- The first undo step in the file's form -----------------------------------------------------------

void ProjectArchive::ReadProgramAgain(plat::MemFile& file, const LoadedProjectProgram& loaded) {
    ProjectRecord& p = m_record;
    {
        // The macros and globals are read under the version of the file they came from, since the
        // kept bytes are still in that format.
        plat::DocumentVersionScope versionScope(loaded.version);
        plat::ModifiedFlagsScope modifiedFlags(false);
        file.Seek(static_cast<std::int64_t>(loaded.at), plat::File::begin);
        plat::Archive ar(file, plat::Archive::load);
        ar.StartFromReadPoint(loaded.point);
        SerializeMacros(ar, m_document, p);
        p.globals->Serialize(ar);
        ar.Close();
        plat::MemFile callFile(loaded.componentCalls.data(), loaded.componentCalls.size());
        plat::Archive calls(callFile, plat::Archive::load);
        for (auto& m : p.macros) {
            // The walk must match the one in WriteComponentCalls, because the records carry no
            // link to their icons: the third component call met takes the third record.
            for (BVCommand* icon = m->GetFirstCommand(); icon; icon = GetNextCommand(icon, nullptr, kWalkAll)) {
                if (icon->GetKind() != kKindComponentMacroCall) {
                    // Component calls get no fixup here; the record read below already holds its
                    // outcome.
                    icon->FixupAfterLoad();
                    continue;
                }
                plat::DocumentVersionScope current(CBrevantoDoc::kFileVersion);
                icon->Serialize(calls);
            }
        }
        calls.Close();
    }
    // Drops whatever the second read may have added, so that it leaves no report behind.
    m_file.ClearLoadReport();
    // These fields lie ahead of the program in the stream, where the second read does not pass, so
    // they come from the kept copy.
    p.supplementaryDefinitions = loaded.supplementaryDefinitions;
    p.supplementaryFunctions = loaded.supplementaryFunctions;
    p.title = loaded.title;
    p.description = loaded.description;
    p.programId = loaded.programId;
}

// --- The compound file ------------------------------------------------------------------------------

plat::IStream* ProjectArchive::OpenMainStream(HRESULT opened, plat::IStorage* root, ProjectFileIO& file) {
    file.ClearLastError();
    HRESULT hr = opened;
    if (hr != S_OK || !root) {
        file.SetLastErrorFromStatus(hr);
        return nullptr;
    }
    plat::IStream* stream = nullptr;
    hr = root->OpenStream(L"MAIN", kReadMode, &stream);
    if (hr != S_OK || !stream) {
        // The root is given up only when the stream is refused. On success it stays open, as Read
        // still needs its sub-storages and releases it afterwards.
        root->Release();
        file.SetLastErrorFromStatus(hr);
        return nullptr;
    }
    return stream;
}

ProjectArchive::ReadResult ProjectArchive::Read(plat::IStream* stream, plat::IStorage* root) {
    ReadResult result;
    m_reading.reset();
    try {
        plat::OleStreamFile file(stream);
        // The first undo step keeps the stream's bytes, packed as the archive reads them; a
        // stream that cannot be read to its end is read as far as the archive needs.
        plat::PackingReader source(file);
        plat::Archive ar(source, plat::Archive::load);
        Serialize(ar, root);
        ar.Close();
        // Taken before Finish, so that it counts only what the archive's own reading took from the
        // source.
        result.mainBytes = source.GetPosition();
        // An empty result leaves the image null, yet the load still counts as good.
        if (std::optional<std::vector<std::uint8_t>> packed = source.Finish())
            result.image = std::make_unique<plat::MemFile>(std::move(*packed));
        result.ok = true;
    } catch (const LoadAborted&) {
        // The two load exceptions are plain structs outside std::exception, so they need handlers
        // of their own.
        m_file.SetLastError(L"load aborted");
    } catch (const LoadRefused& refused) {
        m_file.SetLastError(refused.message);
    } catch (const plat::ArchiveException& e) {
        m_file.SetLastError(DocText(227));
    } catch (const plat::FileException&) {
        m_file.SetLastError(DocText(227));
    } catch (const KTE_Exception&) {
        m_file.SetLastError(DocText(227));
    } catch (const std::exception&) {
        m_file.SetLastError(DocText(227));
    }
    // Reached after success and failure alike, once the archive and the stream file have gone out
    // of scope.
    root->Release();
    // The program's place is handed over only after a complete read; what a failed one left half
    // filled is discarded.
    if (result.ok) result.program = std::move(m_reading);
    m_reading.reset();
    return result;
}

bool ProjectArchive::WriteCompoundFile(const std::wstring& path,
                                       const std::function<void(plat::Archive&, plat::IStorage*)>& write,
                                       HRESULT& refused) {
    refused = S_OK;
    plat::IStorage* root = nullptr;
    HRESULT hr = plat::StgCreateDocfile(path, kCreateMode, &root);
    if (hr != S_OK || !root) {
        // A status here means the storage layer refused the file or its stream. A false return
        // with S_OK means that the writing or the commit failed later.
        refused = hr;
        return false;
    }
    plat::IStream* stream = nullptr;
    hr = root->CreateStream(L"MAIN", kCreateMode, &stream);
    if (hr != S_OK || !stream) {
        root->Revert();
        root->Release();
        refused = hr;
        return false;
    }
    bool ok = false;
    {
        plat::OleStreamFile file(stream);
        try {
            plat::Archive ar(file, plat::Archive::store);
            write(ar, root);
            // The order matters: closing the archive passes its buffered bytes to the file,
            // closing the file passes them to the stream, and the commit then makes them
            // permanent.
            ar.Close();
            file.Close();
            ok = root->Commit(plat::STGC_DEFAULT) == S_OK;
        } catch (const std::exception&) {
            ok = false;
        }
        // Covers an exception and a refused commit alike; the uncommitted changes are taken back
        // before the root is released.
        if (!ok) {
            file.Abort();
            root->Revert();
        }
    }
    root->Release();
    return ok;
}

bool ProjectArchive::Write(const std::wstring& path) {
    HRESULT refused = S_OK;
    const bool ok = WriteCompoundFile(
        path, [this](plat::Archive& ar, plat::IStorage* root) { Serialize(ar, root); }, refused);
    // The storage layer's status takes precedence. The general text is a last resort and does not
    // replace an error already recorded.
    if (refused != S_OK)
        m_file.SetLastErrorFromStatus(refused);
    else if (!ok && m_file.GetLastError().empty())
        m_file.SetLastError(L"the project file could not be written");
    return ok;
}
