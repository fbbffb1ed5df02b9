// Build-time generator for the program folder's resources.
//
//   qv_resgen language <folder>
//       Checks a language source folder (resources/lang/<CODE>/): strings.txt and, when
//       present, accelerators.txt must read without a single error.
//   qv_resgen machine-root <template> <output> <language folder>...
//       Writes the machine root of the registry: the template (what the installer writes)
//       followed by the installed languages, one DWORD value per language folder named by
//       the folder's code, holding the character set from its language.ini
//       ("[Language]" "CharSet", default 0).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/profile/Profile.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/LanguageText.h"

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

bool Report(const fs::path& file, const std::vector<LanguageFileError>& errors) {
    for (const LanguageFileError& e : errors)
        std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), e.line, plat::ToUtf8(e.message).c_str());
    return errors.empty();
}

int CheckLanguage(const fs::path& folder) {
    std::string bytes;
    const fs::path strings = folder / "strings.txt";
    if (!ReadFile(strings, bytes)) {
        std::fprintf(stderr, "%s: missing\n", strings.c_str());
        return 1;
    }
    std::vector<LanguageFileError> errors;
    ParseStringTable(bytes, &errors);
    bool ok = Report(strings, errors);

    const fs::path accelerators = folder / "accelerators.txt";
    if (ReadFile(accelerators, bytes)) {
        errors.clear();
        ParseAcceleratorTables(bytes, &errors);
        ok = Report(accelerators, errors) && ok;
    }
    return ok ? 0 : 1;
}

int WriteMachineRoot(const fs::path& templatePath, const fs::path& output, const std::vector<fs::path>& languages) {
    std::string text;
    if (!ReadFile(templatePath, text)) {
        std::fprintf(stderr, "%s: missing\n", templatePath.c_str());
        return 1;
    }
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += "\n; The installed interface languages and their font character sets.\n";
    text += "[" + plat::ToUtf8(ProductRegistryKey) + "\\InstalledLang]\n";
    for (const fs::path& folder : languages) {
        const std::wstring code = plat::MakeUpper(plat::FromPath(folder.filename()));
        const INT charSet = plat::ReadProfileInt(plat::FromPath(folder / "language.ini"), L"Language", L"CharSet", 0);
        text += plat::ToUtf8(plat::Format(L"\"%s\"=dword:%08x\n", code, static_cast<unsigned>(charSet)));
    }
    const fs::path temp = output.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            std::fprintf(stderr, "%s: cannot be written\n", temp.c_str());
            return 1;
        }
    }
    std::error_code ec;
    fs::rename(temp, output, ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", output.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "language") return CheckLanguage(args[1]);
    if (args.size() >= 3 && args[0] == "machine-root")
        return WriteMachineRoot(args[1], args[2], std::vector<fs::path>(args.begin() + 3, args.end()));
    std::fprintf(stderr,
                 "usage: qv_resgen language <folder>\n"
                 "       qv_resgen machine-root <template> <output> <language folder>...\n");
    return 2;
}
