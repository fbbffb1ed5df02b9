#pragma once
// A project document as the program has it, without windows: the real panel host, a frame
// that chooses an ATmega328P when asked for project options and places loaded components
// as the main frame does, and every message box answered No. The controls of the program
// folder are registered in the fuzz folder's own settings.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzFiles.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelCreatorPane.h"
#include "components/host/CPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace fuzzdoc {

inline void Ready() {
    static const bool once = [] {
        ::setenv("QV_SETTINGS_DIR", fuzzfiles::Folder().c_str(), 1);
        SetMessageBoxHook([](const std::wstring&, UINT, UINT) { return IDNO; });
        for (const wchar_t* library : {L"QV5_AVR_HostTest.so", L"QV5_AVR_ADC.so"}) {
            // Held open for the whole run: the fuzzer keeps counting in a library's code, so
            // it must never be unmapped when the last control goes.
            if (!::dlopen(plat::ToUtf8(plat::ProgramPath(library)).c_str(), RTLD_NOW)) continue;
            (void)plat::RegisterServer(plat::ProgramPath(library));
        }
        plat::RegKey info;
        info.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorvaneV5\\Info");
        info.SetStringValue(L"CurrentProfile", L"QuorvaneV5");
        info.SetStringValue(L"CurrentLanguage", L"engb");
        return true;
    }();
    (void)once;
}

class HeadlessFrame : public HeadlessDocumentFrame {
public:
    CPanelCreatorPane* pane = nullptr;
    CBrevantoDoc* document = nullptr;
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData& data) override {
        data.chipName = L"ATMEGA328P";
        return true;
    }
    bool PlaceLoadedComponent(BVComponent* component, const GUID& clsid, plat::IStorage* storage, int, bool) override {
        if (!component->CreateControl(clsid, storage, pane, document, false)) return false;
        if (!component->HasComponentInterface()) return false;
        if (pane) pane->AddComponent(component);
        return true;
    }
};

struct Document {
    HeadlessFrame frame;
    CPanelHost panel;
    CBrevantoDoc document;
    Document() {
        Ready();
        document.SetPanelHost(&panel);
        frame.pane = panel.GetPanelPane();
        frame.document = &document;
        document.SetRoles(frame.Roles());
    }
    // Opens the example project of the program folder ("Blink.qvf").
    void OpenExample(const wchar_t* name) {
        static std::vector<std::uint8_t> image;
        if (image.empty()) {
            std::ifstream in(plat::ToUtf8(plat::ProgramPath(std::wstring(L"examples/") + name)), std::ios::binary);
            image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (!document.OpenFromMemory(image)) std::abort();
    }
};

// The Blink example, opened once for every input of a target that only reads the project.
inline Document& SharedBlink() {
    static Document* opened = [] {
        auto* d = new Document;
        d->OpenExample(L"Blink.qvf");
        return d;
    }();
    return *opened;
}

}  // namespace fuzzdoc
