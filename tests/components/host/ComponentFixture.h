#pragma once
// Placed components of the host's test control plug-in (QV5_AVR_HostTest.so, registered in
// the test run's own settings) in a project document with an ATmega328P, a frame that places
// loaded components as the main frame does, and a log of the message boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "components/host/plugin/HostTestIds.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectFixture.h"
#include "model/BVSimulationViews.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"

namespace comptest {

// Sets an environment variable for one scope.
class ScopedFailure {
public:
    ScopedFailure(const char* variable, const char* operation) : m_variable(variable) {
        setenv(variable, operation, 1);
    }
    ~ScopedFailure() { unsetenv(m_variable); }

private:
    const char* m_variable;
};

// The frame's part in loading: the control of each stored component is created and loaded.
class PlacingFrame : public qvdoc::TestFrame {
public:
    bool PlaceLoadedComponent(BVComponent* component, const GUID& clsid, plat::IStorage* storage, int, bool) override {
        placed.push_back(clsid);
        return component->CreateControl(clsid, storage, nullptr, document, false);
    }
    BVSimulationViews* GetSimulationViews() override { return views; }
    bool IsNetJoined() override { return joined; }
    void SendBusMessage(const std::wstring& node, LONG protocol, const std::vector<BYTE>& message) override {
        sent.push_back({node, protocol, message});
    }
    struct Sent {
        std::wstring node;
        LONG protocol;
        std::vector<BYTE> bytes;
    };
    CBrevantoDoc* document = nullptr;
    BVSimulationViews* views = nullptr;  // the run's views, when a test gives some
    std::vector<GUID> placed;
    bool joined = false;
    std::vector<Sent> sent;
};

// The texts of the control's call log.
inline std::vector<std::wstring> ControlLog(BVComponent& c) {
    const plat::ComVariant v = c.GetInterface().GeneralGet(kHostTestGetLog);
    std::vector<std::wstring> out;
    if (v.IsArrayOf(VT_BSTR)) plat::ReadStringArray(v.parray, out);
    return out;
}

inline std::wstring ControlState(BVComponent& c) {
    const plat::ComVariant v = c.GetInterface().GeneralGet(kHostTestGetState);
    return v.Type() == VT_BSTR ? plat::FromBstr(v.bstrVal) : std::wstring();
}

inline std::wstring CurrentProfile() {
    plat::RegKey key;
    std::wstring value;
    if (key.Open(plat::HKEY_CURRENT_USER, L"SOFTWARE\\Vantrelco\\QuorVaneV5\\Info") == ERROR_SUCCESS)
        key.QueryStringValue(L"CurrentProfile", value);
    return value;
}

// A document whose component commands note what they were asked.
class CommandDoc : public CBrevantoDoc {
public:
    void ShowComponentProperties(bool show) override { asked.push_back(show ? L"pages" : L"pages quietly"); }
    void EditPinConnections() override { asked.push_back(L"pins"); }
    std::vector<std::wstring> asked;
};

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_HostTest.so")), S_OK);
        CBrevantoDoc::SetDefaultChip(L"", true);
        CBrevantoDoc::ResetDefaultChipCache();
        doc = std::make_unique<CBrevantoDoc>();
        Attach(*doc);
        ASSERT_TRUE(doc->OnNewDocument());
    }
    void TearDown() override {
        doc.reset();
        CoFreeUnusedLibraries();
    }
    void Attach(CBrevantoDoc& d) {
        d.SetRoles(frame.Roles());
        d.SetPanelHost(&panel);
        d.SetTickSource([this] { return now; });
        frame.document = &d;
    }
    // A new component of the test class, added to the document with the next free number.
    BVComponent* Add(CBrevantoDoc& d) {
        auto c = std::make_unique<BVComponent>(CLSID_HostTestControl, nullptr, &d,
                                               d.NextInstanceNumber(CLSID_HostTestControl));
        EXPECT_TRUE(c->HasControl());
        BVComponent* raw = c.get();
        d.AddComponent(std::move(c));
        return raw;
    }
    BVComponent* Add() { return Add(*doc); }
    std::unique_ptr<CBrevantoDoc> Reload(const std::filesystem::path& file) {
        auto other = std::make_unique<CBrevantoDoc>();
        Attach(*other);
        EXPECT_TRUE(other->OnOpenDocument(qvdoc::W(file))) << plat::ToUtf8(other->GetFileIO().GetLastError());
        return other;
    }

    qvtest::TempDir dir;
    qvdoc::MessageLog messages;
    PlacingFrame frame;
    qvdoc::TestPanel panel;
    DWORD now = 1000;
    std::unique_ptr<CBrevantoDoc> doc;
};

}  // namespace comptest
