/*
 * Lets one writer at a time replace a file, by flock on a lock file and a rename. Acquire takes
 * the lock and clears leftovers, CreateTempBeside makes the file to fill, and the rename has to
 * come before Release. CopyFileReplacing runs that whole sequence. Errors are errno values,
 * negated by CreateTempBeside because its non-negative results are descriptors.
 */
#include "platform/file/ReplaceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace plat {

namespace {

// A bare name such as a.txt has no parent, and an empty path cannot be listed, so the current
// folder stands in.
std::filesystem::path FolderOf(const std::filesystem::path& target) {
    return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

constexpr size_t kTempDigits = 8;

}  // namespace

std::filesystem::path ReplaceLock::LockPath(const std::filesystem::path& target) {
    return FolderOf(target) / ("." + target.filename().string() + ".lock");
}

bool IsTempOf(const std::filesystem::path& target, const std::string& leaf) {
    const std::string head = "." + target.filename().string() + ".";
    // For a.txt the name .a.txt.0012beef fits, while .a.txt.lock is too short, so the sweep in
    // Acquire spares the lock file.
    if (leaf.size() != head.size() + kTempDigits || leaf.compare(0, head.size(), head) != 0) return false;
    for (size_t i = head.size(); i < leaf.size(); ++i) {
        const char c = leaf[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

int ReplaceLock::Acquire(const std::filesystem::path& target, bool wait) {
    // A lock still held on the same target would block the flock below, even within one process.
    Release();
    const std::filesystem::path path = LockPath(target);
    while (true) {
        // Read access is enough for flock, so a lock file another user left behind still serves.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return errno;
        int rc;
        while ((rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            const int err = errno;
            ::close(fd);
            return err;
        }
        // The holder before us may have removed the file it locked: then ours names nothing.
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            m_fd = fd;
            m_path = path;
            break;
        }
        ::close(fd);
    }

    // Nobody else writes this file now: temporary files beside it belong to a dead writer.
    std::error_code ec;
    // A folder that cannot be listed only ends the sweep; the lock is held all the same.
    for (std::filesystem::directory_iterator it(FolderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        if (IsTempOf(target, it->path().filename().string())) ::unlink(it->path().c_str());
    }
    return 0;
}

void ReplaceLock::Release() {
    // The name goes while the lock is still held: after the close another writer could lock this
    // very file, and the unlink would then take the name from under it.
    if (m_fd < 0) return;
    ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

int CreateTempBeside(const std::filesystem::path& target, std::filesystem::path& temp, unsigned mode) {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[kTempDigits + 2];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(rd()));
        std::filesystem::path candidate = FolderOf(target) / ("." + target.filename().string() + suffix);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            temp = std::move(candidate);
            return fd;
        }
        // O_EXCL turns a name in use into EEXIST, which is worth another random name; other errors
        // end the attempts.
        if (errno != EEXIST) return -errno;
    }
    return -EEXIST;
}

int CopyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& target) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    ReplaceLock lock;
    int err = lock.Acquire(target, true);
    std::filesystem::path temp;
    const int out = err == 0 ? CreateTempBeside(target, temp) : -err;
    if (out < 0) err = -out;
    char buffer[65536];
    while (err == 0) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) err = errno;
        if (got <= 0) break;
        for (ssize_t done = 0; err == 0 && done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno != EINTR) err = errno;
            if (put > 0) done += put;
        }
    }
    // The data has to reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file.
    if (err == 0 && ::fsync(out) != 0) err = errno;
    // The close can report a late write error too, but an earlier error is kept.
    if (out >= 0 && ::close(out) != 0 && err == 0) err = errno;
    ::close(in);
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0 && !temp.empty()) ::unlink(temp.c_str());
    return err;
}

}  // namespace plat
