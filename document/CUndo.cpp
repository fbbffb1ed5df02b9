/*
 * Keeps the program's history as two lists of memory files and moves whole snapshots between them.
 * A save pushes onto the undo list; undo shifts its front to the redo list and loads the one
 * behind; redo shifts it back and loads it. m_loaded marks the packed step, which is unpacked
 * rather than read through SerializeUndo. That step enters as the oldest and undo keeps the last
 * entry, so it never reaches the redo list.
 */
#include "document/CUndo.h"

#include "platform/archive/Archive.h"
#include "platform/file/PackedFile.h"

void CUndo::SaveUndoStep() {
    auto file = std::make_unique<plat::MemFile>(static_cast<size_t>(m_growth));
    // The hint counts for one save only. With 1600 bytes expected and a growth of 100, 1600 + 100
    // + 100 = 1800 are reserved.
    const size_t expected = m_expectedSize ? m_expectedSize : m_undo.empty() ? 0 : m_undo.front()->Data().size();
    m_expectedSize = 0;
    if (expected) file->Reserve(expected + expected / 16 + static_cast<size_t>(m_growth));
    {
        plat::Archive ar(*file, plat::Archive::store);
        SerializeUndo(ar);
        ar.Close();
    }
    // Trimmed before the new one goes in: the current state and `levels` earlier ones.
    if (m_undo.size() > static_cast<size_t>(m_levels)) DropOldest();
    m_undo.push_front(std::move(file));
    DiscardRedo();
}

void CUndo::StartWithLoadedFile(std::unique_ptr<plat::MemFile> file) {
    ClearUndo();
    m_loaded = file.get();
    m_undo.push_front(std::move(file));
}

void CUndo::Undo() {
    if (m_undo.size() < 2) return;
    m_redo.push_front(std::move(m_undo.front()));
    m_undo.pop_front();
    Load(*m_undo.front());
}

void CUndo::Redo() {
    if (m_redo.empty()) return;
    auto file = std::move(m_redo.front());
    m_redo.pop_front();
    if (m_undo.size() > static_cast<size_t>(m_levels)) DropOldest();
    m_undo.push_front(std::move(file));
    Load(*m_undo.front());
}

std::vector<std::uint8_t> CUndo::GetCurrentSnapshot() {
    if (m_undo.empty()) return {};
    plat::MemFile& front = *m_undo.front();
    // A packed step is converted through a temporary file, so the stored step stays packed.
    if (&front != m_loaded) return front.Data();
    std::unique_ptr<plat::MemFile> loaded = UnpackLoadedFile();
    if (!loaded) return {};
    plat::MemFile snapshot(static_cast<size_t>(m_growth));
    {
        plat::Archive ar(snapshot, plat::Archive::store);
        WriteLoadedFileSnapshot(*loaded, ar);
        ar.Close();
    }
    return snapshot.Detach();
}

std::unique_ptr<plat::MemFile> CUndo::UnpackLoadedFile() const {
    std::optional<std::vector<std::uint8_t>> bytes = plat::UnpackBytes(m_loaded->Data());
    return bytes ? std::make_unique<plat::MemFile>(std::move(*bytes)) : nullptr;
}

void CUndo::DropOldest() {
    // Cleared before the file is freed, or m_loaded would dangle.
    if (m_undo.back().get() == m_loaded) m_loaded = nullptr;
    m_undo.pop_back();
}

void CUndo::Load(plat::MemFile& file) {
    if (&file == m_loaded) {
        if (std::unique_ptr<plat::MemFile> loaded = UnpackLoadedFile()) RestoreLoadedFile(*loaded);
        return;
    }
    // Writing or an earlier read leaves the position elsewhere, so each read must rewind first.
    file.SeekToBegin();
    plat::Archive ar(file, plat::Archive::load);
    DeleteUndoContents();
    SerializeUndo(ar);
    ar.Close();
}
