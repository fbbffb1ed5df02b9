// Writes seed inputs for the fuzz targets whose formats only our own code writes well: from
// each example project of the program folder, every macro's clipboard block (both target
// formats) and its macro export (.qvm), the panel export (.qvp), and the analogue-input
// control's saved property bag. Usage: qv_fuzz_seeds <corpus folder>.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "components/host/CPanelHost.h"
#include "controls/framework/ControlMessages.h"
#include "document/CBrevantoDoc.h"
#include "model/BVFlowline.h"
#include "platform/com/ComServer.h"
#include "platform/com/Persist.h"
#include "platform/registry/Registry.h"
#include "platform/storage/Storage.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::vector<std::uint8_t>& prefix, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// {6AF35A21-ED97-44F7-8910-A1F601059C72}
constexpr CLSID kClsidADC{0x6AF35A21, 0xED97, 0x44F7, {0x89, 0x10, 0xA1, 0xF6, 0x01, 0x05, 0x9C, 0x72}};

void WriteControlBag(const fs::path& corpus, const fs::path& scratch) {
    if (plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_ADC.so")) != S_OK) return;
    plat::ComPtr<IUnknown> object;
    if (CoCreateInstance(kClsidADC, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()) != S_OK) return;
    plat::ComPtr<IPersistStorage> persist;
    persist.QueryFrom(object.Get());
    const std::wstring path = plat::FromUtf8((scratch / "bag.stg").string());
    plat::IStorage* root = nullptr;
    constexpr DWORD kCreate = plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE;
    if (!persist || plat::StgCreateDocfile(path, kCreate, &root) != S_OK) return;
    persist->Save(root, TRUE);
    root->Release();
    plat::IStorage* back = nullptr;
    if (plat::StgOpenStorage(path, plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE, &back) != S_OK) return;
    plat::IStream* stream = nullptr;
    if (back->OpenStream(L"Contents", plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE, &stream) == S_OK) {
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        if (bag->Load(stream) == S_OK) Write(corpus / "bags" / "adc_saved", {}, bag->SaveBytes());
        stream->Release();
    }
    back->Release();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    // The plug-ins and examples are the program folder's.
    plat::SetProgramFolder(plat::FromUtf8(QV_PROGRAM_FOLDER));
    const fs::path corpus = argv[1];
    const fs::path scratch = fs::temp_directory_path() / ("qv-seeds-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    ::setenv("QV_SETTINGS_DIR", scratch.c_str(), 1);
    SetMessageBoxHook([](const std::wstring&, UINT, UINT) { return IDNO; });
    SetControlMessageSink([](const std::wstring&, UINT) { return 1; });
    plat::RegKey info;
    info.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorvaneV5\\Info");
    info.SetStringValue(L"CurrentProfile", L"QuorvaneV5");
    info.SetStringValue(L"CurrentLanguage", L"engb");

    const fs::path examples = plat::ToUtf8(plat::ProgramPath(L"examples"));
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(examples, ec)) {
        if (entry.path().extension() != ".qvf") continue;
        const std::string stem = entry.path().stem().string();
        CPanelHost panel;
        CBrevantoDoc document;
        document.SetPanelHost(&panel);
        if (!document.OpenFromMemory(ReadAll(entry.path()))) continue;
        for (int i = 0; i < document.GetMacroCount(); ++i) {
            BVFlowline* macro = document.GetMacro(i);
            const std::string name = stem + "_" + std::to_string(i);
            macro->ClearSelection();
            const std::vector<BVCommand*> icons = macro->GetCommands();
            for (std::size_t k = 1; k + 1 < icons.size(); ++k) macro->AddToSelection(icons[k]);
            Write(corpus / "clipboard" / name, {0}, macro->WriteSelectionBlock(nullptr));
            const fs::path qvm = scratch / (name + ".qvm");
            if (document.ExportMacro(plat::FromUtf8(qvm.string()), macro, i % 2 == 1, false))
                Write(corpus / "import" / (name + ".qvm"), {0}, ReadAll(qvm));
        }
        const fs::path qvp = scratch / (stem + ".qvp");
        if (document.ExportPanel(plat::FromUtf8(qvp.string())))
            Write(corpus / "import" / (stem + ".qvp"), {1}, ReadAll(qvp));
    }
    WriteControlBag(corpus, scratch);
    fs::remove_all(scratch, ec);
    return 0;
}
