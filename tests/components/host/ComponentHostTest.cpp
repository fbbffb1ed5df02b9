// The placed component over a real control plug-in: creation, names and numbers, the
// registry hand-shake, the project file's sub-storages (checked with python3-olefile), custom
// images, drawing and input through the panel, redraw polling, network messages, macro lists,
// and controls that fail or throw.
#include <fstream>

#include "components/host/ComponentFixture.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/VNodeMessage.h"
#include "platform/archive/Archive.h"
#include "platform/com/ComError.h"
#include "platform/file/File.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/storage/Storage.h"

namespace fs = std::filesystem;
using namespace comptest;

namespace {

std::vector<BYTE> Stored(BVComponent& c) {
    plat::MemFile file;
    plat::Archive ar(file, plat::Archive::store);
    c.SerializeCustomImages(ar);
    ar.Close();
    return file.Data();
}

// A component stored under another class id (a foreign control, or the null class).
class ClassOverride : public BVComponent {
    QV_DECLARE_SERIAL(ClassOverride)
public:
    ClassOverride() = default;
    ClassOverride(const GUID& stored, CBrevantoDoc* document)
        : BVComponent(CLSID_HostTestControl, nullptr, document, 0), stored(stored) {
        SetInstanceNumber(7);
    }
    GUID GetClassId() const override { return stored; }
    GUID stored{};
};
QV_IMPLEMENT_SERIAL(ClassOverride, BVComponent, 1)

void Load(BVComponent& c, std::vector<BYTE> bytes) {
    plat::MemFile file(std::move(bytes));
    plat::Archive ar(file, plat::Archive::load);
    c.SerializeCustomImages(ar);
}

TEST_F(ComponentTest, ComponentsAreNumberedNamedAndTheProfileIsRestored) {
    const DWORD before = BVComponent::GetObjectCounter();
    BVComponent* first = Add();
    BVComponent* second = Add();
    EXPECT_EQ(first->GetObjectNumber(), before + 1);
    EXPECT_EQ(second->GetObjectNumber(), before + 2);
    EXPECT_EQ(first->FormatName(0), L"HOSTTEST0");
    EXPECT_EQ(second->FormatName(1), L"HOSTTEST(1)");
    EXPECT_EQ(CurrentProfile(), L"QuorvaneV5");
    // The control got the instance number (an unsigned-integer variant) for its placeholders.
    const std::vector<std::wstring> log = ControlLog(*second);
    EXPECT_NE(std::find(log.begin(), log.end(), L"Instance 1"), log.end());
    // The customised-code store reads the control's code file.
    EXPECT_EQ(first->GetCustomCode().GetCodeFile(), plat::ProgramPath(L"QV5_AVR_HostTest.c"));
    EXPECT_TRUE(first->IsWindowless());
    EXPECT_TRUE(first->IsMultipleAllowed());

    // A class that cannot be created leaves the component without a control, the profile
    // back at its default.
    {
        ScopedFailure fail("QV_HOSTTEST_FAIL", "Create");
        BVComponent failed(CLSID_HostTestControl, nullptr, doc.get(), 2);
        EXPECT_FALSE(failed.HasControl());
        EXPECT_EQ(CurrentProfile(), L"QuorvaneV5");
        EXPECT_THROW(failed.RefreshControl(), plat::ComError);
        EXPECT_EQ(failed.GetVNodeCount(), 0);
        EXPECT_FALSE(failed.IsMultipleAllowed());
    }
    // A control that throws while it is given its number is not placed either.
    {
        ScopedFailure fail("QV_HOSTTEST_THROW", "GeneralPut");
        BVComponent failed(CLSID_HostTestControl, nullptr, doc.get(), 2);
        EXPECT_FALSE(failed.HasControl());
        EXPECT_EQ(CurrentProfile(), L"QuorvaneV5");
    }
    EXPECT_EQ(doc->NextInstanceNumber(CLSID_HostTestControl), 2);
}

TEST_F(ComponentTest, InstanceNumbersReuseTheLowestFreeOne) {
    Add();
    Add();
    EXPECT_EQ(doc->NextInstanceNumber(CLSID_HostTestControl), 2);
    EXPECT_EQ(doc->NextInstanceNumber(GUID{1, 2, 3, {}}), 0);
    doc->GetComponent(0)->SetInstanceNumber(5);
    EXPECT_EQ(doc->NextInstanceNumber(CLSID_HostTestControl), 0);
}

TEST_F(ComponentTest, TwoInstancesRoundTripThroughTheCompoundFile) {
    BVComponent* a = Add();
    BVComponent* b = Add();
    ASSERT_TRUE(doc->AutoConnectPins(a));
    // The second one finds its desired bits taken.
    EXPECT_FALSE(doc->AutoConnectPins(b));
    a->GetInterface().PutPort(1, 2);
    a->GetInterface().PutBit(1, 0);
    b->GetInterface().PutPort(0, 3);
    b->GetInterface().PutBit(0, 1);
    // A customised defines section travels with the project.
    a->GetCustomCode().SetCode(1000, L"#define CUSTOM_%I% 1");
    // One custom image: its file is embedded in the project.
    const fs::path picture = dir / "knob.png";
    qvtest::WriteAll(picture, "PNGDATA");
    b->GetInterface().WriteCustomImages(0, L"3;" + plat::FromUtf8(picture.string()));

    const fs::path file = dir / "two.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(qvdoc::W(file)));

    // Another reader sees both sub-storages with the control's class.
    const std::string script =
        "import olefile,sys\n"
        "o=olefile.OleFileIO(sys.argv[1])\n"
        "for n in ('BVCOMPSTG1','BVCOMPSTG2'):\n"
        "    print(n, o.getclsid(n), o.exists(n+'/Contents'))\n";
    const fs::path py = dir / "clsid.py";
    qvtest::WriteAll(py, script);
    std::string out;
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    ASSERT_EQ(qvtest::RunCommand(python + " '" + py.string() + "' '" + file.string() + "'", &out), 0) << out;
    EXPECT_EQ(out,
              "BVCOMPSTG1 3C7A9E52-1B64-4D2F-8E0A-5F9B2C4D6E71 True\n"
              "BVCOMPSTG2 3C7A9E52-1B64-4D2F-8E0A-5F9B2C4D6E71 True\n");

    std::vector<std::wstring> images;
    {
        auto loaded = Reload(file);
        ASSERT_EQ(loaded->GetComponentCount(), 2);
        BVComponent* la = loaded->GetComponent(0);
        BVComponent* lb = loaded->GetComponent(1);
        EXPECT_EQ(la->FormatName(0), L"HOSTTEST0");
        EXPECT_EQ(lb->FormatName(0), L"HOSTTEST1");
        EXPECT_EQ(la->GetClassId(), CLSID_HostTestControl);
        EXPECT_EQ(la->GetInterface().GetPort(0), 1);
        EXPECT_EQ(la->GetInterface().GetBit(0), 5);
        EXPECT_EQ(la->GetInterface().GetPort(1), 2);
        EXPECT_EQ(lb->GetInterface().GetBit(0), 1);
        EXPECT_TRUE(la->GetCustomCode().IsCustomised(1000));
        EXPECT_EQ(la->DefinesCode(), L"#define CUSTOM_0 1\n");
        // The image came back as a temporary file the component keeps open.
        images = lb->GetImageFilePaths();
        ASSERT_EQ(images.size(), 1u);
        const std::vector<unsigned char> content = qvtest::ReadAll(plat::ToPath(images[0]));
        EXPECT_EQ(std::string(content.begin(), content.end()), "PNGDATA");
        EXPECT_EQ(lb->GetInterface().ReadCustomImages(0), L"3;" + images[0]);
        EXPECT_TRUE(la->GetImageFilePaths().empty());
        // Saved again, the image travels on from its temporary file.
        const fs::path again = dir / "again.qvf";
        ASSERT_TRUE(loaded->OnSaveDocument(qvdoc::W(again)));
        auto third = Reload(again);
        ASSERT_EQ(third->GetComponentCount(), 2);
        ASSERT_EQ(third->GetComponent(1)->GetImageFilePaths().size(), 1u);
        EXPECT_EQ(third->GetComponent(0)->GetInterface().GetPort(1), 2);
    }
    // No temporary image file is left once its component has gone.
    EXPECT_FALSE(fs::exists(plat::ToPath(images[0])));
}

// The controls of a project's components are made by the factory the document is handed, or
// from the registry alone when there is neither factory nor frame.
TEST_F(ComponentTest, AProjectWithComponentsOpensAndSavesWithoutAFrame) {
    BVComponent* a = Add();
    Add();
    a->GetInterface().PutPort(1, 2);
    const fs::path file = dir / "bare.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(qvdoc::W(file)));
    frame.placed.clear();

    CBrevantoDoc bare;
    bare.SetPanelHost(&panel);
    ASSERT_TRUE(bare.OnOpenDocument(qvdoc::W(file))) << plat::ToUtf8(bare.GetFileIO().GetLastError());
    ASSERT_EQ(bare.GetComponentCount(), 2);
    EXPECT_TRUE(bare.GetComponent(0)->HasControl());
    EXPECT_EQ(bare.GetComponent(0)->GetInterface().GetPort(1), 2);
    EXPECT_EQ(bare.GetComponent(1)->FormatName(0), L"HOSTTEST1");
    const fs::path again = dir / "again.qvf";
    ASSERT_TRUE(bare.OnSaveDocument(qvdoc::W(again)));

    struct CountingFactory final : HeadlessComponentLoading {
        bool PlaceLoadedComponent(BVComponent* component, const GUID& clsid, plat::IStorage* storage, int counter,
                                  bool converted) override {
            counters.push_back(counter);
            return counter != 1 &&
                   HeadlessComponentLoading::PlaceLoadedComponent(component, clsid, storage, counter, converted);
        }
        std::vector<int> counters;
    } factory;
    CBrevantoDoc handed;
    handed.SetPanelHost(&panel);
    handed.SetRoles(frame.Roles());
    handed.SetComponentFactory(&factory);
    ASSERT_TRUE(handed.OnOpenDocument(qvdoc::W(again)));
    EXPECT_EQ(factory.counters, (std::vector<int>{1, 2}));
    ASSERT_EQ(handed.GetComponentCount(), 1);  // the one the factory refused is dropped
    EXPECT_EQ(handed.GetComponent(0)->FormatName(0), L"HOSTTEST1");
    EXPECT_TRUE(frame.placed.empty());  // the factory handed in wins over the frame's
    handed.ClearRoles();
}

TEST_F(ComponentTest, ForeignOrMissingClassIdsDropTheComponentAndKeepTheRest) {
    Add();
    // Sub-storages 2 and 3 carry a class nobody registered and the null class.
    doc->AddComponent(std::make_unique<ClassOverride>(GUID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}, doc.get()));
    doc->AddComponent(std::make_unique<ClassOverride>(GUID{}, doc.get()));
    Add();
    const fs::path file = dir / "foreign.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(qvdoc::W(file)));
    frame.placed.clear();
    auto loaded = Reload(file);
    ASSERT_EQ(loaded->GetComponentCount(), 2);
    EXPECT_EQ(loaded->GetComponent(0)->FormatName(0), L"HOSTTEST0");
    EXPECT_EQ(loaded->GetComponent(1)->FormatName(0), L"HOSTTEST1");
    EXPECT_EQ(loaded->GetComponent(1)->GetInterface().GetPort(0), -1);
    // The null class is never offered for creation; the foreign one fails to be created.
    EXPECT_EQ(frame.placed.size(), 3u);
    EXPECT_EQ(CurrentProfile(), L"QuorvaneV5");

    // A control whose state does not load is dropped the same way.
    {
        ScopedFailure fail("QV_HOSTTEST_FAIL", "Load");
        auto failing = Reload(file);
        EXPECT_EQ(failing->GetComponentCount(), 0);
    }
    // One that throws while loading too.
    ScopedFailure thrown("QV_HOSTTEST_THROW", "Load");
    auto throwing = Reload(file);
    EXPECT_EQ(throwing->GetComponentCount(), 0);
}

TEST_F(ComponentTest, AControlThatFailsToSaveFailsTheSaveWithoutACrash) {
    Add();
    ScopedFailure fail("QV_HOSTTEST_THROW", "Save");
    EXPECT_FALSE(doc->OnSaveDocument(qvdoc::W(dir / "broken.qvf")));
}

TEST_F(ComponentTest, CustomImagesOfMissingFilesComeBackWithAnEmptyPath) {
    BVComponent* c = Add();
    c->GetInterface().WriteCustomImages(0, L"7;" + plat::FromUtf8((dir / "gone.png").string()));
    const std::vector<BYTE> bytes = Stored(*c);

    BVComponent back(CLSID_HostTestControl, nullptr, doc.get(), 3);
    Load(back, bytes);
    EXPECT_EQ(back.GetInterface().ReadCustomImages(0), L"7;");
    EXPECT_TRUE(back.GetImageFilePaths().empty());

    // A hostile count is refused before anything is read.
    EXPECT_THROW(Load(back, {0xFF, 0xFF, 0xFF, 0x7F}), plat::ArchiveException);
    EXPECT_THROW(Load(back, {0xFF, 0xFF, 0xFF, 0xFF}), plat::ArchiveException);

    // No images: a count of 0 and nothing else.
    BVComponent none(CLSID_HostTestControl, nullptr, doc.get(), 4);
    EXPECT_EQ(Stored(none), (std::vector<BYTE>{0, 0, 0, 0}));
}

TEST_F(ComponentTest, TheHostDrawsTheControlAndHandsItItsClicks) {
    BVComponent* c = Add();
    RECT extent{};
    c->GetNaturalExtent(extent);
    EXPECT_EQ(extent.right, 96);  // the control's own size in pixels
    EXPECT_EQ(extent.bottom, 48);
    c->MoveControl(RECT{10, 20, 106, 68});

    plat::RecordingDC dc(200, 100);
    ASSERT_TRUE(c->DrawControl(dc));
    const auto& calls = dc.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].name, "Rectangle");
    EXPECT_EQ(calls[0].args, (std::vector<int>{10, 20, 106, 68}));

    // A click at panel point (15, 30) arrives at the control's (5, 10).
    EXPECT_TRUE(c->ForwardMessage(QV_WM_LBUTTONDOWN, 15, 30, 1));
    EXPECT_FALSE(c->ForwardMessage(QV_WM_MOUSEMOVE, 15, 30, 0));
    const std::vector<std::wstring> log = ControlLog(*c);
    EXPECT_NE(std::find(log.begin(), log.end(), L"Message 513 5 10"), log.end());
    EXPECT_EQ(ControlState(*c).substr(0, 7), L"Pressed");
    // Keys keep their key code wherever the control sits.
    EXPECT_FALSE(c->ForwardMessage(QV_WM_KEYUP, 'A', 0, 0));
    EXPECT_TRUE(c->ForwardMessage(QV_WM_KEYDOWN, 'A', 0, 0));
    EXPECT_EQ(ControlState(*c).substr(0, 6), L"Key 65");
    const std::vector<std::wstring> keys = ControlLog(*c);
    EXPECT_EQ(std::vector<std::wstring>(keys.end() - 2, keys.end()),
              (std::vector<std::wstring>{L"Key 257 65", L"Key 256 65"}));

    // The click asked for a redraw: one refresh, and the next poll finds nothing to do.
    auto refreshes = [&] {
        const std::vector<std::wstring> l = ControlLog(*c);
        return std::count(l.begin(), l.end(), L"Refresh");
    };
    c->RefreshIfChanged();
    EXPECT_EQ(refreshes(), 1);
    c->RefreshIfChanged();
    EXPECT_EQ(refreshes(), 1);

    ScopedFailure fail("QV_HOSTTEST_THROW", "Draw");
    EXPECT_THROW(c->DrawControl(dc), plat::ComError);
}

TEST_F(ComponentTest, NetworkMessagesAndNodesOnTheNet) {
    BVComponent* c = Add();
    LONG length = -1;
    std::unique_ptr<BYTE[]> buffer;
    EXPECT_EQ(c->FetchVNodeMessage(0, length, buffer), 0);
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(buffer);
    {
        // A control whose array is shorter than its length word: only what it holds is read.
        ScopedFailure fail("QV_HOSTTEST_FAIL", "ShortMessage");
        EXPECT_EQ(c->FetchVNodeMessage(0, length, buffer), 2);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer[0], 1);
        EXPECT_EQ(buffer[1], 2);
    }
    {
        // The length word is little-endian and bounds what is read from a longer array.
        ScopedFailure fail("QV_HOSTTEST_FAIL", "LongArray");
        EXPECT_EQ(c->FetchVNodeMessage(0, length, buffer), 3);
        EXPECT_EQ(length, 3);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(std::vector<BYTE>(buffer.get(), buffer.get() + 3), (std::vector<BYTE>{7, 8, 9}));
    }
    const std::vector<BYTE> wire = VNodeMessage::MakeSerial({'h', 'i'}, 9600, 8).Bytes();
    auto copy = std::make_unique<BYTE[]>(wire.size());
    std::copy(wire.begin(), wire.end(), copy.get());
    EXPECT_EQ(c->WriteVNodeMessage(0, static_cast<LONG>(wire.size()), std::move(copy)), static_cast<LONG>(wire.size()));
    const std::vector<std::wstring> log = ControlLog(*c);
    EXPECT_EQ(log.back(), plat::Format(L"VNodeMsgWrite 0 %d taken", static_cast<int>(wire.size())));

    EXPECT_EQ(c->GetVNodeCount(), 1);
    EXPECT_EQ(c->GetVNodeProtocol(0), 6);
    c->SetNodeOnNet(0, true);
    c->SetNodeOnNet(0, true);
    EXPECT_TRUE(c->IsNodeOnNet(0));
    c->SetNodeOnNet(0, false);
    EXPECT_FALSE(c->IsNodeOnNet(0));
}

TEST_F(ComponentTest, MacroListsAndQualificationIncludeTheUsersMacros) {
    BVComponent* c = Add();
    const int added = c->GetCustomCode().AddFunction(L"Blink");
    ASSERT_GT(added, 0);
    std::vector<std::wstring> names;
    EXPECT_EQ(c->GetMacroList(names), 9);
    EXPECT_EQ(names.front(), L"Add");
    EXPECT_EQ(names.back(), L"Blink");
    std::vector<Function> functions;
    EXPECT_EQ(c->GetCustomFunctions(functions), 1);
    EXPECT_EQ(c->QualifyMacroNames(L"x = Add(1, 2); Blink();\n=Half(2)"),
              L"x = QVD_HOSTTEST0_Add(1, 2); QVD_HOSTTEST0_Blink();\n=Half(2)");

    // A control that fails the list raises the COM error with the interface's identity.
    ScopedFailure fail("QV_HOSTTEST_FAIL", "MacroNames");
    try {
        c->GetMacroList(names);
        FAIL() << "no error";
    } catch (const plat::ComError& e) {
        EXPECT_EQ(e.Error(), E_FAIL);
        EXPECT_EQ(e.Guid(), IID_IQuorvaneComponentV5);
    }
    ScopedFailure thrown("QV_HOSTTEST_THROW", "MacroNames");
    EXPECT_THROW(c->QualifyMacroNames(L"Add"), plat::ComError);
}

TEST_F(ComponentTest, AControlWithoutTheComponentInterfaceIsRefusedNotCrashed) {
    ScopedFailure fail("QV_HOSTTEST_FAIL", "ComponentInterface");
    BVComponent c(CLSID_HostTestControl, nullptr, doc.get(), 0);
    EXPECT_TRUE(c.HasControl());
    EXPECT_FALSE(c.HasComponentInterface());
    EXPECT_EQ(c.QueryComponentInterface(), nullptr);
    std::vector<std::wstring> names;
    try {
        c.GetMacroList(names);
        FAIL() << "no error";
    } catch (const plat::ComError& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
}

}  // namespace
