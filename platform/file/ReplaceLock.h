#pragma once
// Replacing a file by writing a new one beside it and renaming it over the old one, with
// one writer at a time.
//
// The writers of one file agree through a lock file beside it (".<name>.lock"), not through
// the file itself: the file is replaced by every save, so a lock on it would stay with the
// replaced copy. The lock is held from before the first temporary file is made until the
// last rename, and released by the kernel when its holder dies. Temporary files are named
// ".<name>.<8 hex digits>"; while the lock is held no other writer of the file can be
// alive, so the ones found then are leftovers of a writer that died and are removed.
#include <filesystem>
#include <string>

#include "platform/PlatformApi.h"

namespace plat {

class QV_PLATFORM_API ReplaceLock {
public:
    ReplaceLock() = default;
    ~ReplaceLock() { Release(); }
    ReplaceLock(const ReplaceLock&) = delete;
    ReplaceLock& operator=(const ReplaceLock&) = delete;

    // Takes the lock of target; with wait, waits for another holder to finish, otherwise
    // gives EWOULDBLOCK at once. 0 or an errno value. Removes leftover temporary files.
    int Acquire(const std::filesystem::path& target, bool wait);
    // Drops the lock (and the lock file, which nobody else then holds).
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

    static std::filesystem::path LockPath(const std::filesystem::path& target);

private:
    int m_fd = -1;
    std::filesystem::path m_path;
};

// Creates a new temporary file beside target, named as above, opened for writing with the
// given mode (less the umask); the descriptor, or -errno.
QV_PLATFORM_API int CreateTempBeside(const std::filesystem::path& target, std::filesystem::path& temp,
                                     unsigned mode = 0666);

// Copies from over target the same way: into a temporary file beside target, flushed to
// disk, then renamed over it, under target's lock, so target is always the old copy or the
// whole new one. 0 or an errno value.
QV_PLATFORM_API int CopyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& target);

// Whether a file name is one of target's temporary files.
QV_PLATFORM_API bool IsTempOf(const std::filesystem::path& target, const std::string& leaf);

}  // namespace plat
