#include "support/UserDataProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

constexpr std::uint8_t kMagic[4] = {'Q', 'V', 'D', 'P'};
constexpr std::uint8_t kFormat = 1;
constexpr size_t kHeader = sizeof(kMagic) + 1 + crypto_secretbox_NONCEBYTES;
constexpr const char* kKeyFile = "userdata.key";

using Key = std::array<std::uint8_t, crypto_secretbox_KEYBYTES>;

// Wipes the key when it goes.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

bool ReadExact(int fd, std::uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteExact(int fd, const std::uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Opens the key file when it is ours alone; -1 otherwise (errno ENOENT when it is missing).
int OpenKeyFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0 ||
        st.st_size != static_cast<off_t>(crypto_secretbox_KEYBYTES)) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// Writes a fresh key beside the final name and links it into place, so that a second
// process racing us either finds no key or a complete one.
bool CreateKeyFile(const std::string& path) {
    const std::string temp = path + ".new." + std::to_string(getpid());
    unlink(temp.c_str());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    KeyHolder fresh;
    randombytes_buf(fresh.key.data(), fresh.key.size());
    const bool written = fchmod(fd, 0600) == 0 && WriteExact(fd, fresh.key.data(), fresh.key.size()) && fsync(fd) == 0;
    close(fd);
    const bool linked = written && (link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
    unlink(temp.c_str());
    return linked;
}

bool LoadKey(Key& key, bool create) {
    if (sodium_init() < 0) return false;
    const std::string path = plat::ToUtf8(plat::SettingsFolder()) + "/" + kKeyFile;
    int fd = OpenKeyFile(path);
    if (fd < 0 && errno == ENOENT && create && CreateKeyFile(path)) fd = OpenKeyFile(path);
    if (fd < 0) return false;
    const bool ok = ReadExact(fd, key.data(), key.size());
    close(fd);
    return ok;
}

}  // namespace

bool IsProtectedUserData(std::span<const std::uint8_t> blob) {
    return blob.size() >= kHeader + crypto_secretbox_MACBYTES && std::memcmp(blob.data(), kMagic, 4) == 0 &&
           blob[4] == kFormat;
}

std::optional<std::vector<std::uint8_t>> ProtectUserData(std::string_view plain) {
    KeyHolder holder;
    if (!LoadKey(holder.key, true)) return std::nullopt;
    std::vector<std::uint8_t> blob(kHeader + crypto_secretbox_MACBYTES + plain.size());
    std::memcpy(blob.data(), kMagic, 4);
    blob[4] = kFormat;
    std::uint8_t* nonce = blob.data() + 5;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(blob.data() + kHeader, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          nonce, holder.key.data());
    return blob;
}

std::optional<std::string> UnprotectUserData(std::span<const std::uint8_t> blob) {
    if (!IsProtectedUserData(blob)) return std::nullopt;
    KeyHolder holder;
    if (!LoadKey(holder.key, false)) return std::nullopt;
    const size_t sealed = blob.size() - kHeader;
    std::string plain(sealed - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), blob.data() + kHeader, sealed,
                                   blob.data() + 5, holder.key.data()) != 0)
        return std::nullopt;
    return plain;
}
