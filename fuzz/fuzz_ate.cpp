// Feeds arbitrary bytes to the test engine as a script: the first line is the argument text,
// the rest the script. Scripts that would touch files, run programs or wait are only loaded;
// the others run for a bounded number of steps.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "FuzzBound.h"
#include "app/ate/KT_ATE.h"
#include "support/XMLTag.h"

namespace {

// Records boxes instead of showing them; there is no project.
class QuietHost : public AteHost {
public:
    CBrevantoDoc* GetDocument() override { return nullptr; }
    CBrevantoDoc* OpenDocument(const std::wstring&) override { return nullptr; }
    void CloseAllDocuments() override {}
    int ShowPlainMessageBox(const std::wstring&, UINT) override { return 7; }  // No
    void BeginWait() override {}
    void EndWait() override {}
    void DispatchPending() override {}
};

bool HasOutsideEffect(const XMLTag* root) {
    static const wchar_t* const kinds[] = {L"shell",    L"logfile",  L"save",  L"document", L"ate",
                                           L"catdir",   L"catfile",  L"sleep", L"load",     L"compile",
                                           L"download", L"generate", L"chip"};
    for (const XMLTag* tag = root; tag;) {
        for (const wchar_t* kind : kinds)
            if (!tag->name.empty() && tag->NameIs(kind)) return true;
        if (tag->firstChild) {
            tag = tag->firstChild;
            continue;
        }
        while (tag && !tag->nextSibling) tag = tag->parent;
        if (tag) tag = tag->nextSibling;
    }
    return false;
}

const std::string& ScriptFile() {
    static const std::string path = "/tmp/qv_fuzz_ate_" + std::to_string(getpid()) + ".xml";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    static QuietHost host;
    KT_ATE::SetHost(&host);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t eol = bytes.find('\n');
    const std::string argument = eol == std::string::npos ? std::string() : bytes.substr(0, eol);
    const std::string script = eol == std::string::npos ? bytes : bytes.substr(eol + 1);
    std::ofstream(ScriptFile(), std::ios::binary | std::ios::trunc) << script;
    std::wstring wideArgument;
    for (unsigned char c : argument) wideArgument += static_cast<wchar_t>(c);
    const std::string& file = ScriptFile();
    if (KT_ATE::Load(std::wstring(file.begin(), file.end()), wideArgument)) {
        if (!HasOutsideEffect(KT_ATE::ScriptRoot()))
            for (int step = 0; step < 500 && KT_ATE::Step(); ++step) {
            }
        KT_ATE::Shutdown();
    }
    KT_ATE::ClearUnwrittenLog();
    std::remove(ScriptFile().c_str());
    return 0;
}
