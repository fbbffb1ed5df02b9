// Filling a chip's four scripts and schemes from the script data file, read as lines.
#include <array>

#include "programmer/data/KtPicChip.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/transports/KtScriptData.h"

namespace {

constexpr const char* kSource = "KtPicChip::PopulateScripts";

struct Finder {
    std::string name;
    std::vector<std::string>* lines;
    KtPicChip::Scheme* scheme;
    int schemePos = 0;
    bool inSection = false, sectionFound = false;
    bool inScheme = false, schemeFound = false;

    void Take(const std::string& line) {
        bool header = !line.empty() && line[0] == '[';
        if (inSection) {
            if (header) {
                inSection = false;
            } else {
                lines->push_back(line);
            }
        } else if (line == "[" + name + "]") {
            if (sectionFound) throw EVantrel("Multiple script found - " + name, kSource);
            inSection = sectionFound = true;
        }
        if (inScheme) {
            if (header) {
                inScheme = false;
            } else if (!line.empty() && line[0] != ';') {
                if (schemePos >= kSchemeBytes)
                    throw EVantrel("Scheme has more than " + std::to_string(kSchemeBytes) + " entries - " + name,
                                   kSource);
                (*scheme)[static_cast<size_t>(schemePos++)] = KtPicChip::SchemeCodeFromKeyword(line);
            }
        } else if (line == "[SCHEME_" + name + "]") {
            if (schemeFound) throw EVantrel("Multiple scheme found - " + name, kSource);
            schemePos = 0;
            inScheme = schemeFound = true;
        }
    }
};

}  // namespace

void KtPicChip::PopulateScripts(const std::string& eraseName, const std::string& progName,
                                const std::string& configName, const std::string& dataName) {
    std::array<Finder, 4> finders = {
        Finder{eraseName, &EraseScript, &EraseScheme}, Finder{progName, &ProgScript, &ProgScheme},
        Finder{configName, &ConfigScript, &ConfigScheme}, Finder{dataName, &DataScript, &DataScheme}};
    for (Finder& f : finders) {
        f.lines->clear();
        (*f.scheme)[0] = 0;
    }
    std::vector<std::string> file = vcl::LoadStringsFromFile(m_state.ProgramFile(kScriptDataFileName));
    size_t start = m_state.ScriptStartIdx < 0 ? 0 : static_cast<size_t>(m_state.ScriptStartIdx);
    for (size_t i = start; i < file.size(); ++i) {
        std::string line = vcl::Trim(file[i]);
        for (Finder& f : finders) f.Take(line);
    }
    for (const Finder& f : finders) {
        if (!f.sectionFound) throw EVantrel("Could not find section: " + f.name, kSource);
        if (!f.schemeFound) throw EVantrel("Could not find scheme: " + f.name, kSource);
        // The scheme's first entry counts the codes after it; users read that many.
        if (f.schemePos > 0 && (*f.scheme)[0] != f.schemePos - 1)
            throw EVantrel("Scheme count does not match its codes - " + f.name, kSource);
    }
}
