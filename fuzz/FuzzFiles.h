#pragma once
// A private folder for targets whose readers take a file path; removed at exit.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzfiles {

inline const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        static struct Remove {
            std::filesystem::path path;
            ~Remove() {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } remove{pattern};
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Writes the input to the named file of the folder and gives its path.
inline std::filesystem::path Put(const std::string& leaf, const std::uint8_t* data, size_t size) {
    const std::filesystem::path path = Folder() / leaf;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

}  // namespace fuzzfiles
