// Arbitrary bytes as a sysfs tree: each line "path=content" makes a file, "path>target" a
// symbolic link (a relative target that stays inside the tree). Both USB listings run over
// the tree; every device listed must have come from a folder with both id files, and every
// id must be -1 or a 16-bit value.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzBound.h"
#include "FuzzFiles.h"
#include "platform/usb/UsbSysfs.h"

namespace fs = std::filesystem;

namespace {

// A path of the tree: names of letters, digits and ".-_:" only, no "." or ".." parts.
bool SafeRelative(std::string_view path) {
    if (path.empty() || path.size() > 120 || path.front() == '/') return false;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == ':'))
                return false;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return true;
}

void Build(const fs::path& root, std::string_view text) {
    int made = 0;
    while (!text.empty() && made < 64) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t mark = line.find_first_of("=>");
        if (mark == std::string_view::npos || !SafeRelative(line.substr(0, mark))) continue;
        const fs::path path = root / std::string(line.substr(0, mark));
        const std::string value(line.substr(mark + 1));
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (line[mark] == '=') {
            std::ofstream(path, std::ios::binary) << value << '\n';
        } else {
            // Links point inside the tree, as sysfs links point within /sys.
            const fs::path target = (path.parent_path() / value).lexically_normal();
            const std::string inside = target.string();
            if (value.empty() || value.front() == '/' || inside.compare(0, root.string().size(), root.string()) != 0)
                continue;
            fs::create_symlink(value, path, ec);
        }
        ++made;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    const fs::path root = fuzzfiles::Folder() / "sys";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root, ec);
    Build(root, std::string_view(reinterpret_cast<const char*>(data), size));
    for (const plat::usb::SysfsUsbDevice& d : plat::usb::ListSysfsUsbDevices(root.string())) {
        if (d.vendorId < -1 || d.vendorId > 0xFFFF || d.productId < -1 || d.productId > 0xFFFF) std::abort();
        const fs::path folder = root / "bus/usb/devices" / d.name;
        if (!fs::exists(folder / "idVendor", ec) || !fs::exists(folder / "idProduct", ec)) std::abort();
    }
    for (const plat::usb::SysfsHidrawNode& n : plat::usb::ListSysfsHidraw(root.string()))
        if (n.name.empty() || n.vendorId < -1 || n.vendorId > 0xFFFF || n.productId < -1 || n.productId > 0xFFFF)
            std::abort();
    return 0;
}
