#pragma once
// Undo and redo over whole snapshots of the program: after each change the owner writes
// its snapshot into a memory file; undo and redo read an older or newer one back. The
// first step after opening a file may instead be the file's own bytes, kept packed
// (platform/file/PackedFile.h): the owner reads the program back from them, unpacked,
// when that step is wanted.
#include <deque>
#include <memory>

#include "platform/file/File.h"

namespace plat {
class Archive;
}

class CUndo {
public:
    CUndo(int levels, int growth) : m_levels(levels), m_growth(growth) {}
    virtual ~CUndo() = default;
    CUndo(const CUndo&) = delete;
    CUndo& operator=(const CUndo&) = delete;

    // Stores the current state as the newest snapshot and forgets the redo list.
    void SaveUndoStep();
    // Starts the list over with the bytes of the file just read, packed, as its only step.
    void StartWithLoadedFile(std::unique_ptr<plat::MemFile> packed);
    // A step in the file's form is in the list.
    bool HasLoadedFileStep() const { return m_loaded != nullptr; }
    void DiscardRedo() { m_redo.clear(); }
    // Both do nothing when there is nothing to go back or forward to.
    void Undo();
    void Redo();
    bool CanUndo() const { return m_undo.size() > 1; }
    bool CanRedo() const { return !m_redo.empty(); }
    size_t GetUndoCount() const { return m_undo.size(); }
    size_t GetRedoCount() const { return m_redo.size(); }
    // The bytes of the newest snapshot (the current state) in the snapshot form; empty
    // when none was stored.
    std::vector<std::uint8_t> GetCurrentSnapshot();
    void ClearUndo() {
        m_undo.clear();
        m_redo.clear();
        m_loaded = nullptr;
    }
    // The size the next snapshot is expected to reach, so that its memory is made at once
    // (without it, the size of the newest snapshot is taken).
    void ExpectSnapshotSize(size_t bytes) { m_expectedSize = bytes; }

protected:
    // Writes or reads one snapshot.
    virtual void SerializeUndo(plat::Archive& ar) = 0;
    // Runs before a snapshot is read.
    virtual void DeleteUndoContents() = 0;
    // Reads the program back from the step in the file's form.
    virtual void RestoreLoadedFile(plat::MemFile& file) = 0;
    // Writes the snapshot of the state the step in the file's form holds, leaving the
    // current state as it is.
    virtual void WriteLoadedFileSnapshot(plat::MemFile& file, plat::Archive& ar) = 0;

private:
    void Load(plat::MemFile& file);
    void DropOldest();
    // The bytes of the step in the file's form; null when they cannot be unpacked.
    std::unique_ptr<plat::MemFile> UnpackLoadedFile() const;

    // Newest at the front; the front of the undo list is the current state.
    std::deque<std::unique_ptr<plat::MemFile>> m_undo;
    std::deque<std::unique_ptr<plat::MemFile>> m_redo;
    int m_levels;
    int m_growth;
    size_t m_expectedSize = 0;
    const plat::MemFile* m_loaded = nullptr;  // the step in the file's form (packed), if any
};
