#pragma once
// The speech control library copied into a folder of the program folder with a data file of the
// test's beside it (or none), and registered from there, so that the control and its page read
// that file as the one beside their library. Gone again, the program folder's own library is
// registered once more and the folder removed.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/TestSupport.h"
#include "platform/com/ComServer.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace speechtest {

class LibraryCopy {
public:
    // data empty: no data file.
    explicit LibraryCopy(const std::string& data) {
        m_folder =
            std::filesystem::path(plat::ToUtf8(plat::ProgramFolder())) / ("speech-copy-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        for (const char* file : {"QV5_AVR_Speech.so", "QV5_AVR_Speech.c", "QV5_AVR_Speech.bmp"})
            std::filesystem::copy_file(plat::ToUtf8(plat::ProgramPath(plat::FromUtf8(file))), m_folder / file,
                                       std::filesystem::copy_options::overwrite_existing);
        if (!data.empty()) qvtest::WriteAll(m_folder / "phonemes.raw", data);
        m_registered = plat::RegisterServer(plat::FromPath(m_folder / "QV5_AVR_Speech.so"));
    }
    ~LibraryCopy() {
        plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_Speech.so"));
        CoFreeUnusedLibraries();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    LibraryCopy(const LibraryCopy&) = delete;
    LibraryCopy& operator=(const LibraryCopy&) = delete;

    HRESULT Registered() const { return m_registered; }
    std::wstring DataPath() const { return plat::FromPath(m_folder / "phonemes.raw"); }

private:
    std::filesystem::path m_folder;
    HRESULT m_registered = E_FAIL;
};

}  // namespace speechtest
