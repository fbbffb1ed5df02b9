#pragma once
// The project file's reading and writing: the compound file with its stream "MAIN" and one
// sub-storage per placed component, and the archive's field order with its version gates.
// It fills or writes the document's project record; the controls of the loaded components
// are made by the factory it is handed, the panel's record by the panel host, and what joins
// the other roles (the chip's options when the stored chip is missing, the chip window, the
// components' target data, the views reopened, the load report shown) it asks of the
// document. A project reads and writes without a frame.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/types.h"

namespace plat {
class IStorage;
class IStream;
class MemFile;
}  // namespace plat
class BVComponentLoading;
class BVFlowline;
class BVPanelHost;
class CBrevantoDoc;
class ProjectFileIO;
struct ProjectRecord;

// Where the program starts in the bytes of the file last read, and what the first undo step
// needs besides them. The fixups of component calls depend on the placed components, which
// undo does not restore: those icons are kept as their fixups left them, in the undo form.
struct LoadedProjectProgram {
    std::uint64_t at = 0;
    plat::Archive::ReadPoint point;
    LONG version = 0;
    std::wstring supplementaryDefinitions, supplementaryFunctions, title, description;
    std::array<BYTE, 8> programId{};
    std::vector<std::uint8_t> componentCalls;
};

class ProjectArchive {
public:
    // The record is the document's own (its macros belong to the document); panel may be
    // null (no project can then be written, nor a file with a panel record read).
    ProjectArchive(CBrevantoDoc& document, ProjectRecord& record, ProjectFileIO& file, BVPanelHost* panel,
                   BVComponentLoading& factory);
    ~ProjectArchive();
    ProjectArchive(const ProjectArchive&) = delete;
    ProjectArchive& operator=(const ProjectArchive&) = delete;

    // The whole archive of stream "MAIN"; sub-storages go into (or come from) storage.
    void Serialize(plat::Archive& ar, plat::IStorage* storage);

    // What reading a file gave besides the record.
    struct ReadResult {
        bool ok = false;
        // The stream's bytes, packed (platform/file/PackedFile.h), when it could be read
        // whole, and how many the archive took.
        std::unique_ptr<plat::MemFile> image;
        std::uint64_t mainBytes = 0;
        // Where the program starts in the image; null when the program refers back to an
        // object read before it.
        std::unique_ptr<LoadedProjectProgram> program;
    };
    // The stream "MAIN" of an opened root storage (opened is the status of opening it); null,
    // with the file's last error and the root released, when there is none.
    static plat::IStream* OpenMainStream(HRESULT opened, plat::IStorage* root, ProjectFileIO& file);
    // Reads the project from the stream and the root's sub-storages (both released); the
    // file's last error says why when it fails.
    ReadResult Read(plat::IStream* stream, plat::IStorage* root);
    // Writes the compound file at path; false with the file's last error.
    bool Write(const std::wstring& path);
    // A compound file at path whose stream "MAIN" write fills (sub-storages go into the root
    // it is given), committed only when all of it was written; refused is the storage layer's
    // status when it refused the file or the stream (S_OK otherwise).
    static bool WriteCompoundFile(const std::wstring& path,
                                  const std::function<void(plat::Archive&, plat::IStorage*)>& write, HRESULT& refused);

    // Reads the program of the loaded bytes again, as the file's read left it (its fixups
    // included), into the record, whose macros and globals are empty.
    void ReadProgramAgain(plat::MemFile& file, const LoadedProjectProgram& loaded);
    // An icon's fixups after its macro was read; true when one looked at the placed components.
    static bool FixupAfterLoad(BVFlowline* macro);
    // The macros in the archive's form (the undo steps use it too).
    static void SerializeMacros(plat::Archive& ar, CBrevantoDoc& document, ProjectRecord& record);

    // The placed components' list, and their sub-storages with their custom code and images
    // (a panel's export and import use them too). A component whose control cannot be made
    // is dropped, its records read all the same.
    void SerializeComponentsList(plat::Archive& ar);
    void ReadComponentStorages(plat::Archive& ar, plat::IStorage* storage, LONG version, bool report);
    void WriteComponentStorages(plat::Archive& ar, plat::IStorage* storage);

private:
    void WriteArchive(plat::Archive& ar, plat::IStorage* storage);
    void ReadArchive(plat::Archive& ar, plat::IStorage* storage);

    CBrevantoDoc& m_document;
    ProjectRecord& m_record;
    ProjectFileIO& m_file;
    BVPanelHost* m_panel;
    BVComponentLoading& m_factory;
    std::unique_ptr<LoadedProjectProgram> m_reading;  // filled while a file is read
};
