#include "platform/parport/ParPort.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace plat {

namespace {

class PpdevPort : public ParPort {
public:
    explicit PpdevPort(int fd) : m_fd(fd) {}
    ~PpdevPort() override {
        ioctl(m_fd, PPRELEASE);
        close(m_fd);
    }
    void WriteData(std::uint8_t value) override {
        unsigned char v = value;
        ioctl(m_fd, PPWDATA, &v);
    }
    std::uint8_t ReadStatus() override {
        unsigned char v = 0;
        if (ioctl(m_fd, PPRSTATUS, &v) != 0) return 0;
        return v;
    }

private:
    int m_fd;
};

}  // namespace

int FindParPortNumber(int base, const std::string& procRoot) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind("parport", 0) != 0 || name.size() == 7) continue;
        std::ifstream in(it->path() / "base-addr");
        long first = -1;
        if (!(in >> first) || first != base) continue;
        try {
            return std::stoi(name.substr(7));
        } catch (...) {
            continue;
        }
    }
    return -1;
}

std::unique_ptr<ParPort> OpenParPort(int base, std::string& error, const std::string& procRoot,
                                     const std::string& devRoot) {
    int n = FindParPortNumber(base, procRoot);
    if (n < 0) {
        char text[64];
        std::snprintf(text, sizeof text, "No parallel port at 0x%X", static_cast<unsigned>(base));
        error = text;
        return nullptr;
    }
    std::string path = devRoot + "/parport" + std::to_string(n);
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (ioctl(fd, PPCLAIM) != 0) {
        error = path + ": " + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    error.clear();
    return std::make_unique<PpdevPort>(fd);
}

}  // namespace plat
