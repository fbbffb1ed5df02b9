// The project file: new documents, save and reload byte for byte, olefile interop, the
// version gates of old files, backups, refused files, and the component sub-storages.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "common/SubStorage.h"
#include "document/BVKeyMap.h"
#include "document/ProjectDocumentFactory.h"
#include "document/ProjectFixture.h"
#include "model/BVCommand.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVOperand.h"
#include "model/BVStartStopCmd.h"
#include "model/Calculation.h"
#include "model/VarManager.h"
#include "model/VarValue.h"
#include "model/Variable.h"
#include "platform/storage/OleStreamFile.h"
#include "platform/sys/Sys.h"
#include "targets/BVPICDevice.h"
#include "targets/PortRef.h"

namespace fs = std::filesystem;
using namespace qvdoc;

namespace {

// One icon of every serialisable icon class the model registers (start and end icons
// are the macro's own), so that new icon kinds take part once they are registered.
int AddEveryIconKind(BVFlowline& macro) {
    int added = 0;
    for (const plat::RuntimeClass* cls : ModelClassList()) {
        // The class list also holds classes that are not icons, and classes without serialisation
        // could not be written to the project file.
        if (!cls->IsDerivedFrom(QV_RUNTIME_CLASS(BVCommand)) || !cls->IsSerializable()) continue;
        if (cls == QV_RUNTIME_CLASS(BVStartStopCmd) || cls->IsDerivedFrom(QV_RUNTIME_CLASS(BVStartStopCmd))) continue;
        auto* icon = static_cast<BVCommand*>(cls->CreateObject());
        icon->SetDescription(plat::FromUtf8(cls->m_lpszClassName));
        // The reading constructor leaves the macro name of a branch icon's flowlines to the load.
        icon->SetMacroName(macro.GetName());
        // The list is fetched again in each round because it grows. The anchor at size - 2 is the
        // icon before the end icon: with just start and end present that is index 0, the start.
        const auto icons = macro.GetCommands();
        macro.InsertCommand(icon, icons[icons.size() - 2]);
        ++added;
    }
    return added;
}

// Gives the saved records contents that differ from one another, so that a record that is lost,
// swapped or cut short shows up in the byte comparisons. Several tests rely on its two macros, on
// the names "Helper" and "count", and on the icons from AddEveryIconKind, so changes here reach
// them too.
void BuildProject(CBrevantoDoc& doc) {
    BVFlowline* main = doc.GetFirstMacro();
    AddCalculation(*main, {L"count = count + 1", L"ratio = ratio * 2.5"});
    AddEveryIconKind(*main);
    BVFlowline tmpl;
    tmpl.InitEmpty(L"Helper");
    // AddMacro returns the document's own macro. The calculation goes into that one, since tmpl is
    // just the pattern and ends with this function.
    BVFlowline* helper = doc.AddMacro(tmpl);
    AddCalculation(*helper, {L"name = \"abc\""});
    VarManager& g = doc.GetVarManager();
    g.AddVariable(L"count", VAR_BYTE, L"");
    g.AddVariable(L"ratio", VAR_FLOAT, L"");
    // The size is part of the name given to AddVariable: 12 for the string and, in the next line,
    // 10 elements for the array.
    g.AddVariable(L"name[12]", VAR_STRING, L"");
    g.AddVariable(L"buf[10]", VAR_INT, L"");
    doc.SetProjectTitle(L"Title \u00e9");
    doc.SetProjectDescription(L"Two\r\nlines");
    doc.SetSupplementaryCode(true, L"#define A 1", L"void f(void) {}");
    doc.SetCodeOptions(true, true);
    CBrevantoDoc::IcdSettings icd;
    icd.customPins = true;
    icd.pins = {2, 3, 2, 4};
    icd.delay = 77;
    doc.SetIcdSettings(icd);
    doc.SetSimulationSpeed(3);
    doc.GetKeyMap().SetName(1, L"LED(1)");
    doc.GetKeyMap().SetValue(1, 4);
    doc.NewProgramId();
}

}  // namespace

TEST_F(ProjectTest, NewDocumentHasMainWithStartAndEndAndTheChipsClock) {
    EXPECT_EQ(frame.proposedChip, L"ATMEGA324P");  // no default chip yet
    ASSERT_EQ(doc->GetMacroCount(), 1);
    BVFlowline* main = doc->GetFirstMacro();
    EXPECT_EQ(main->GetName(), L"Main");
    EXPECT_EQ(main->GetCommands().size(), 2u);
    ASSERT_NE(doc->GetDevice(), nullptr);
    EXPECT_EQ(doc->GetDevice()->GetRequestedName(), L"ATMEGA328P");
    // The clock is the smaller of the default and the chip's maximum, so a chip slower than the
    // default starts at its own limit. The debugger delay below is derived from the clock that
    // results, not from the default.
    EXPECT_EQ(doc->GetClock(), std::min(doc->GetDevice()->GetMaxClock(), CBrevantoDoc::kDefaultClock));
    EXPECT_EQ(doc->GetIcdSettings().delay, CBrevantoDoc::DefaultIcdDelay(doc->GetClock()));
    EXPECT_TRUE(doc->GetVarManager().HasVariable(L"true"));
    EXPECT_FALSE(doc->IsModified());
    // The port limit is static and shared by all documents, so it has to follow the device of the
    // document that was set up last.
    EXPECT_EQ(PortRef::GetPortLimit(), doc->GetDevice()->GetPortCount());
    EXPECT_EQ(panel.defaults, 1);
    // The next new document proposes the chip chosen last.
    CBrevantoDoc next;
    Attach(next);
    ASSERT_TRUE(next.OnNewDocument());
    EXPECT_EQ(frame.proposedChip, L"ATMEGA328P");
}

TEST_F(ProjectTest, ANewDocumentKeepsWhatItsOptionsDialogSet) {
    // ATMEGA328P: no clock override, 20 MHz at most.
    frame.chip = L"ATMEGA328P";
    // A delay the dialog leaves alone is worked out again for the clock finally chosen, while one
    // it sets, such as 77, is kept. In the last row 40 MHz is first cut to 20 MHz, and the delay
    // of 9 belongs to the cut clock.
    const struct {
        LONG clock;     // what the dialog ends with
        LONG icdDelay;  // 0: left as proposed
        LONG expectedClock, expectedDelay;
    } cases[] = {
        {16000000, 0, 16000000, CBrevantoDoc::DefaultIcdDelay(16000000)},
        {8000000, 77, 8000000, 77},
        {20000000, 0, 20000000, 9},
        {40000000, 0, 20000000, 9},  // above the chip's maximum
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        LONG proposedClock = 0, proposedDelay = 0;
        // The lambda stands for the user in the options dialog. It notes what was proposed before
        // changing it, and holds references to locals of this loop round.
        frame.customise = [&](ProjectOptionsData& data) {
            proposedClock = data.clock;
            proposedDelay = data.icdDelay;
            data.clock = c.clock;
            if (c.icdDelay) data.icdDelay = c.icdDelay;
            data.title = L"Robot";
            data.description = L"Drives two motors";
            data.supplementaryOn = true;
            data.supplementaryDefinitions = L"#define X 1";
        };
        CBrevantoDoc next;
        Attach(next);
        ASSERT_TRUE(next.OnNewDocument());
        EXPECT_EQ(proposedClock, CBrevantoDoc::kDefaultClock);
        EXPECT_EQ(proposedDelay, CBrevantoDoc::DefaultIcdDelay(CBrevantoDoc::kDefaultClock));
        EXPECT_EQ(next.GetClock(), c.expectedClock);
        EXPECT_EQ(next.GetIcdSettings().delay, c.expectedDelay);
        EXPECT_EQ(next.GetProjectTitle(), L"Robot");
        EXPECT_EQ(next.GetProjectDescription(), L"Drives two motors");
        EXPECT_TRUE(next.IsSupplementaryCodeOn());
        EXPECT_EQ(next.GetSupplementaryDefinitions(), L"#define X 1");
        EXPECT_FALSE(next.IsModified());
    }
    // The frame belongs to the fixture and outlives the loop, so the lambda with its references to
    // dead locals must not stay in it.
    frame.customise = nullptr;
}

TEST_F(ProjectTest, NewDocumentFailsWithoutAChip) {
    // There are two ways to end without a chip: the options dialog is cancelled, or it is accepted
    // with a name that no device has. The second one also has to give a message.
    frame.acceptOptions = false;
    CBrevantoDoc other;
    Attach(other);
    EXPECT_FALSE(other.OnNewDocument());
    frame.acceptOptions = true;
    frame.chip = L"NO_SUCH_CHIP";
    EXPECT_FALSE(other.OnNewDocument());
    EXPECT_TRUE(messages.Saw(262));
}

TEST(ProjectDocument, SmallRulesOfTheDocument) {
    EXPECT_EQ(CBrevantoDoc::DefaultIcdDelay(20000000), 9);
    EXPECT_EQ(CBrevantoDoc::DefaultIcdDelay(0), 9);  // no division by zero
    // The delay falls as the clock rises. In exact inverse proportion, 166667 at 1000 Hz would
    // become 166667 / 20000 = 8.33 at 20 MHz, and the whole number used there is 9.
    EXPECT_EQ(CBrevantoDoc::DefaultIcdDelay(1000), 166667);
    CBrevantoDoc doc;
    DWORD t = 5;
    // The stamps come from this replaceable source, so the test sets the time through t and does
    // not depend on a running clock.
    doc.SetTickSource([&] { return t; });
    doc.StampTime(1);
    t = 9;
    doc.StampTime(2);
    EXPECT_EQ(doc.GetGenerator().CompareTimeStamps(1, 2), -1);
    EXPECT_EQ(doc.GetGenerator().CompareTimeStamps(2, 1), 1);
    EXPECT_EQ(doc.GetGenerator().CompareTimeStamps(2, 7), 0);
    // An id has 8 bytes, so 200 rounds look at 1600 of them. If zero were allowed among evenly
    // drawn bytes, about 6 would turn up, which makes a missing exclusion very likely to be
    // noticed.
    for (int i = 0; i < 200; ++i) {
        doc.NewProgramId();
        for (BYTE b : doc.GetProgramId()) ASSERT_NE(b, 0);
    }
    EXPECT_NE(CreateProjectDocument(), nullptr);
    EXPECT_EQ(GetSpeedText(0), L"1000");
    EXPECT_EQ(GetSpeedText(11), L"0.25");
}

TEST_F(ProjectTest, SavedProjectReloadsAndSavesAgainByteIdentical) {
    BuildProject(*doc);
    // The window placement names the macro it shows. After the reload it must come back equal in
    // all its fields, and the frame must be asked once to show "Helper".
    frame.views = {ViewPlacement{0, L"Helper", 1, {2, 1, {-1, -1}, {5, 6}, {10, 20, 300, 400}}, 150, 7, 8, 0}};
    const fs::path first = dir / "project.qvf", second = dir / "again.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(W(first))) << plat::ToUtf8(doc->GetFileIO().GetLastError());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), L"project.qvf");

    // The first save is loaded into a separate document, so the values compared below come from
    // the file and not from memory the two share.
    auto loaded = Reload(first);
    ASSERT_EQ(loaded->GetMacroCount(), 2);
    EXPECT_EQ(loaded->GetProgramId(), doc->GetProgramId());
    EXPECT_EQ(loaded->GetProjectTitle(), L"Title \u00e9");
    EXPECT_EQ(loaded->GetIcdSettings(), doc->GetIcdSettings());
    EXPECT_TRUE(loaded->GetCodeOption2());
    EXPECT_EQ(loaded->GetSimulationSpeed(), 3);
    EXPECT_EQ(loaded->GetKeyMap().GetName(1), L"LED(1)");
    EXPECT_EQ(loaded->GetVarManager().GetVarType(L"ratio"), VAR_FLOAT);
    EXPECT_EQ(loaded->GetFirstMacro()->GetCommands().size(), doc->GetFirstMacro()->GetCommands().size());
    ASSERT_EQ(loaded->GetViewPlacements().size(), 1u);
    EXPECT_EQ(loaded->GetViewPlacements()[0], frame.views[0]);
    EXPECT_EQ(panel.loads, 1);
    EXPECT_EQ(std::count(frame.shown.begin(), frame.shown.end(), L"Helper"), 1);  // stored window reopened

    ASSERT_TRUE(loaded->OnSaveDocument(W(second)));
    // The comparison is between the main streams, not the whole files, so the compound container
    // around them is free to differ. The check after it is needed because two empty streams would
    // be equal as well.
    EXPECT_EQ(ReadMainStream(first), ReadMainStream(second));
    EXPECT_FALSE(ReadMainStream(first).empty());
}

TEST_F(ProjectTest, OlefileFindsMainWithTheSameBytes) {
    // The system interpreter is preferred to whatever comes first on the PATH, because olefile is
    // installed for it by the python3-olefile package. If the module is absent the test fails
    // instead of being skipped.
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    ASSERT_EQ(qvtest::RunCommand(python + " -c 'import olefile'"), 0) << "python3-olefile is missing";
    BuildProject(*doc);
    const fs::path file = dir / "interop.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(W(file)));
    // With raise_defects at DEFECT_INCORRECT olefile throws on an ill-formed container instead of
    // reading past the fault, so the script then ends with a non-zero exit code.
    const std::string script =
        "import olefile,sys,hashlib\n"
        "o=olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
        "print(hashlib.sha256(o.openstream('MAIN').read()).hexdigest())\n";
    const fs::path py = dir / "main.py";
    {
        // The inner block closes the stream, so that the script is completely on disk before the
        // interpreter starts.
        std::ofstream out(py);
        out << script;
    }
    std::string out;
    ASSERT_EQ(qvtest::RunCommand(python + " '" + py.string() + "' '" + file.string() + "'", &out), 0) << out;
    const fs::path dumped = dir / "main.bin";
    // The second script writes the stream as olefile sees it to a file of its own, so that its
    // bytes can be compared with those our own storage layer reads.
    const std::string dump =
        "import olefile,sys\n"
        "open(sys.argv[2],'wb').write(olefile.OleFileIO(sys.argv[1]).openstream('MAIN').read())\n";
    {
        std::ofstream o(dir / "dump.py");
        o << dump;
    }
    ASSERT_EQ(qvtest::RunCommand(python + " '" + (dir / "dump.py").string() + "' '" + file.string() + "' '" +
                                 dumped.string() + "'"),
              0);
    EXPECT_EQ(ReadBytes(dumped), ReadMainStream(file));
}

// --- Components through their sub-storages ----------------------------------------------------

namespace {

// A placed component of a test class: its control's state is a stream in its sub-storage,
// its customised code a text record.
class TestComponent : public BVComponent {
    QV_DECLARE_SERIAL(TestComponent)
public:
    // A non-zero style gives the name with brackets, TEST(3), which is the form FindComponent is
    // asked for below. Style 0 gives TEST3.
    std::wstring FormatName(int style) const override {
        return style ? L"TEST(" + std::to_wstring(n) + L")" : L"TEST" + std::to_wstring(n);
    }
    std::unique_ptr<KTE_ComponentMacros> QueryComponentInterface() override { return nullptr; }
    int GetCustomFunctions(std::vector<Function>&) override { return 0; }
    GUID GetClassId() const override { return clsid; }
    // The control's state is "state" followed by n, for example "state3". PlacingFrame reads it
    // back on load, which shows which component's sub-storage it was handed. The stream is
    // released here, since it was opened for exclusive use.
    bool SaveToStorage(plat::IStorage* storage) override {
        plat::IStream* s = nullptr;
        if (storage->CreateStream(L"Contents", plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE,
                                  &s) != S_OK)
            return false;
        const std::string text = "state" + std::to_string(n);
        s->Write(text.data(), static_cast<ULONG>(text.size()), nullptr);
        s->Release();
        return true;
    }
    // The code is not part of Serialize. The document writes it in a record of its own after the
    // component list, which is why a dropped component leaves a record behind that must still be
    // read.
    void SerializeCustomCode(plat::Archive& ar) override {
        if (ar.IsStoring())
            ar << code;
        else
            ar >> code;
    }
    // Of the class id just Data1 is stored. The remaining fields are the same for all test
    // components and come from the initialiser, so the id is complete again after a load.
    void Serialize(plat::Archive& ar) override {
        if (ar.IsStoring())
            ar << n << clsid.Data1;
        else
            ar >> n >> clsid.Data1;
    }
    LONG n = 0;
    GUID clsid{0x11111111, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    std::wstring code;
};
QV_IMPLEMENT_SERIAL(TestComponent, BVComponent, 1)

class PlacingFrame : public TestFrame {
public:
    // An id with Data1 0xDEAD is mapped to the null GUID, which tells the load to drop the
    // component. Other ids pass through unchanged.
    GUID MigrateComponentClsid(const GUID& id, const std::function<void(const std::wstring&)>&) override {
        return id.Data1 == 0xDEAD ? GUID{} : id;
    }
    // Notes the sub-storage number together with the state read from it, such as "3:state3", so a
    // test can see that number and contents belong together. The buffer of 32 bytes is ample:
    // "state" and the longest LONG take 16.
    bool PlaceLoadedComponent(BVComponent* c, const GUID& id, plat::IStorage* storage, int counter, bool) override {
        plat::IStream* s = nullptr;
        if (storage->OpenStream(L"Contents", plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE, &s) != S_OK) return false;
        char buf[32] = {};
        ULONG got = 0;
        s->Read(buf, sizeof buf, &got);
        s->Release();
        placed.push_back(std::to_string(counter) + ":" + std::string(buf, got));
        return true;
    }
    std::vector<std::string> placed;
};

std::unique_ptr<TestComponent> Component(LONG n, std::wstring code, DWORD clsid = 0x11111111) {
    auto c = std::make_unique<TestComponent>();
    c->n = n;
    c->code = std::move(code);
    c->clsid.Data1 = clsid;
    return c;
}

}  // namespace

// --- Old versions -------------------------------------------------------------------------------------

namespace {

// The defaults describe a file that loads cleanly with the current version. A test changes just
// the field it is about, and BuildOldArchive leaves out those the chosen version did not have.
struct OldFile {
    LONG version = 42;
    std::wstring product = L"avr";
    std::wstring chip = L"ATMEGA328P";
    LONG clock = 8000000;
    std::wstring supplementary = L"";
    std::wstring config = L"0,0x3F\r\n";
    // Components of the list; they have no sub-storage, so they are dropped after their
    // records are read.
    int components = 0;
    // Writes the macros' records (none when not set).
    std::function<void(plat::Archive&)> macros;
};

// The archive fields a file of that version holds, written by hand.
std::vector<std::uint8_t> BuildOldArchive(const OldFile& f) {
    plat::MemFile file;
    plat::Archive ar(file, plat::Archive::store);
    const LONG v = f.version;
    std::vector<std::unique_ptr<TestComponent>> listed;
    for (int i = 0; i < f.components; ++i) listed.push_back(Component(i + 1, L"code"));
    // The component list stands before the version number, so a reader has to get through it
    // before it knows which version it is reading.
    ar.WriteCount(listed.size());
    for (const auto& c : listed) ar.WriteObject(c.get());
    ar << v;
    if (v >= 40) ar << f.product;
    if (v >= 42) ar << std::wstring(L"note");
    ar << f.chip << f.clock << LONG(2);
    if (v >= 27) {
        // The value 33 is the delay that the gate test expects from version 27 on. It differs from
        // the default for the 8 MHz clock, which lies near 21, so the two sources cannot be
        // confused.
        ar << LONG(33) << false << true << LONG(5) << LONG(6) << true;
        for (LONG pin : {3, 4, 3, 5}) ar << pin;
        if (v >= 28) ar << true;
        if (v >= 36) ar << true;
    }
    if (v >= 9) ar << f.config;
    if (v >= 37) ar.WriteCount(0);
    if (v >= 16) ar << f.supplementary << std::wstring();
    if (v >= 38) ar << std::wstring(L"T") << std::wstring(L"D");
    if (v >= 21) ar << std::wstring(L"panel") << LONG(3);
    // The per-component records follow one another without a count; a reader takes the number from
    // the list at the start. It must therefore read them for a component it is going to drop as
    // well.
    for (int i = 0; i < f.components; ++i) {
        if (v >= 29) ar << std::wstring(L"custom");
        if (v >= 31) ar << LONG(0);  // no custom images
        // These versions hold ten more numbers for each component. With two components that is 20
        // DWORDs or 80 bytes, and a gate off by one version would shift everything that follows.
        if (v >= 10 && v <= 20)
            for (DWORD old = 0; old < 10; ++old) ar << DWORD(0xA0 + old);
    }
    if (v >= 39) ar << DWORD(0);
    if (v >= 25)
        for (BYTE b = 1; b <= 8; ++b) ar << b;
    // The macros' own records have version gates of their own (tested with the model).
    if (f.macros)
        f.macros(ar);
    else
        ar.WriteCount(0);
    {
        // The variables' own records depend on the version too, but Serialize has no parameter for
        // it. The scope supplies it, and the block ends it before the key map is written.
        plat::DocumentVersionScope scope(v);
        VarManager globals;
        globals.Serialize(ar);
    }
    // The key map is the last record, so its name "KEY" serves as a marker: it comes back whole if
    // the records before it were read with their right lengths.
    BVKeyMap keys;
    keys.SetName(2, L"KEY");
    keys.Serialize(ar);
    // Closing flushes what the archive still buffers into the memory file. Detaching first would
    // lose the tail of the data.
    ar.Close();
    return file.Detach();
}

}  // namespace

TEST_F(ProjectTest, OldVersionGatesReadWhatEachVersionHolds) {
    struct Row {
        LONG version;
        std::wstring supplementary;
        bool hasTitle, suppOn, optionsA, option2;
        LONG delay;
        int panelLoads;
    };
    const LONG oldDelay = CBrevantoDoc::DefaultIcdDelay(8000000);
    // The rows sit on either side of the gates: 26 and 27 for the debugger settings, 20 and 26 for
    // the panel record, 36 and 40 for the title. Version 26 comes twice because there the
    // supplementary switch is derived from whether there is any text.
    const Row rows[] = {
        {26, L"int x;", false, true, false, false, oldDelay, 1},  // v < 27: defaults, supp on from text
        {26, L"", false, false, false, false, oldDelay, 1},
        {20, L"", false, false, false, false, oldDelay, 0},  // no panel record: default panel
        {27, L"", false, false, true, false, 33, 1},
        {36, L"", false, false, true, true, 33, 1},
        {40, L"", true, false, true, true, 33, 1},  // product, no note
        {41, L"", true, false, true, true, 33, 1},
        {42, L"", true, false, true, true, 33, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.version);
        OldFile f;
        f.version = r.version;
        f.supplementary = r.supplementary;
        const fs::path file = dir / ("v" + std::to_string(r.version) + ".qvf");
        WriteMainStream(file, BuildOldArchive(f));
        // The panel host is shared by the rows and keeps counting, so the loads of one row are the
        // difference between after and before.
        const int loadsBefore = panel.loads;
        auto d = Reload(file);
        ASSERT_EQ(d->GetDevice() != nullptr, true);
        EXPECT_EQ(d->GetIcdSettings().delay, r.delay);
        EXPECT_EQ(d->IsSupplementaryCodeOn(), r.suppOn);
        EXPECT_EQ(d->GetCodeOption1(), r.optionsA);
        EXPECT_EQ(d->GetCodeOption2(), r.option2);
        EXPECT_EQ(d->GetProjectTitle(), r.hasTitle ? L"T" : L"");
        EXPECT_FALSE(d->IsInCircuitDebugging());  // ICD mode is cleared on load
        EXPECT_EQ(panel.loads - loadsBefore, r.panelLoads);
        // Before version 27 the file has no debugger record, so these are the document's defaults.
        // From 27 on the pins are the 3, 4, 3, 5 that BuildOldArchive wrote.
        if (r.version < 27) {
            EXPECT_EQ(d->GetIcdSettings().breakpoints, 8);
            EXPECT_EQ(d->GetIcdSettings().pins, (std::array<LONG, 4>{1, 6, 1, 7}));
        } else {
            EXPECT_TRUE(d->GetIcdSettings().customPins);  // kept, unlike the original
            EXPECT_EQ(d->GetIcdSettings().pins, (std::array<LONG, 4>{3, 4, 3, 5}));
        }
        if (r.version >= 25) EXPECT_EQ(d->GetProgramId()[7], 8);
        // The loaded version is static and tells about the latest load, so it has to be checked
        // before the next row replaces it.
        EXPECT_EQ(CBrevantoDoc::LoadedVersion(), r.version);
    }
}

// Every version from the oldest read to the newest, with components in the list: each gate
// reads its field exactly in its versions, or what follows is misread.
TEST_F(ProjectTest, EveryVersionWithComponentsReadsToItsLastRecord) {
    // The range is closed at both ends: version 6 is refused as too old and 43 counts as newer
    // than the program, both tested below. That makes 36 versions.
    for (LONG version = 7; version <= 42; ++version) {
        SCOPED_TRACE(version);
        OldFile f;
        f.version = version;
        f.components = 2;
        const fs::path file = dir / ("c" + std::to_string(version) + ".qvf");
        WriteMainStream(file, BuildOldArchive(f));
        CBrevantoDoc d;
        Attach(d);
        ASSERT_TRUE(d.OnOpenDocument(W(file))) << plat::ToUtf8(d.GetFileIO().GetLastError());
        // Both components are dropped for lack of a sub-storage, but not until their records have
        // been read. The checks that follow show that the reader kept its place.
        EXPECT_EQ(d.GetComponentCount(), 0);
        EXPECT_EQ(d.GetProjectTitle(), version >= 38 ? L"T" : L"");
        const std::array<BYTE, 8> id{1, 2, 3, 4, 5, 6, 7, 8};
        if (version >= 25) {
            EXPECT_EQ(d.GetProgramId(), id);
        }
        EXPECT_EQ(d.GetKeyMap().GetName(2), L"KEY");
        EXPECT_EQ(CBrevantoDoc::LoadedVersion(), version);
    }
}

TEST_F(ProjectTest, ForeignProductLoadsWithoutItsChipConfiguration) {
    OldFile avr, other;
    avr.config = other.config = L"0x820000,0x3F\r\n";  // the chip's first fuse address
    other.product = L"pic";
    WriteMainStream(dir / "avr.qvf", BuildOldArchive(avr));
    WriteMainStream(dir / "pic.qvf", BuildOldArchive(other));
    auto a = Reload(dir / "avr.qvf");
    auto p = Reload(dir / "pic.qvf");
    // Returns the value of the first configuration word, the one the 0x3F in the file is meant
    // for.
    auto word0 = [](BVPICDevice* chip) {
        std::array<std::int32_t, BVPICDevice::kMaxConfigWords> values{};
        std::array<std::wstring, BVPICDevice::kMaxConfigWords> names;
        std::vector<std::wstring> options;
        chip->GetConfigWords(values, names, options);
        return values[0];
    };
    EXPECT_EQ(word0(a->GetDevice()), 0x3F);
    // Both files name the same chip and the same configuration text, so the product alone makes
    // the difference. The check also relies on the chip's own starting value not being 0x3F.
    EXPECT_NE(word0(p->GetDevice()), 0x3F);
}

TEST_F(ProjectTest, SavingAnOldFileLeavesBothBackupsOnceThenOnlyTheFirst) {
    OldFile f;
    f.version = 30;
    const fs::path file = dir / "old.qvf";
    WriteMainStream(file, BuildOldArchive(f));
    const auto original = ReadBytes(file);
    // The document remembers version 30 from this load. The first save over the file needs that
    // version for the name of the extra copy.
    auto d = Reload(file);
    ASSERT_TRUE(d->OnSaveDocument(W(file)));
    EXPECT_EQ(ReadBytes(dir / "old.qvf.001"), original);
    EXPECT_EQ(ReadBytes(dir / "old.qvf.v30"), original);
    const auto saved = ReadBytes(file);
    // The version copy is removed to see whether the second save makes it again. By then the file
    // on disk is of the current version, so just the .001 backup is renewed, with the contents of
    // the first save.
    fs::remove(dir / "old.qvf.v30");
    ASSERT_TRUE(d->OnSaveDocument(W(file)));
    EXPECT_EQ(ReadBytes(dir / "old.qvf.001"), saved);
    EXPECT_FALSE(fs::exists(dir / "old.qvf.v30"));
    EXPECT_FALSE(fs::exists(dir / "old.qvf.v42"));

    // A file of the current version never gets the version copy.
    const fs::path current = dir / "current.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(W(current)));
    ASSERT_TRUE(doc->OnSaveDocument(W(current)));
    auto reloaded = Reload(current);
    ASSERT_TRUE(reloaded->OnSaveDocument(W(current)));
    EXPECT_TRUE(fs::exists(dir / "current.qvf.001"));
    EXPECT_FALSE(fs::exists(dir / "current.qvf.v42"));
}

// The saver the next test starts: it may write fewer bytes than the project has, so the
// kernel kills it (SIGXFSZ) part-way through the backup copy, the first thing a save writes.
TEST_F(ProjectTest, BackupChild) {
    const auto file = plat::GetEnv(L"QV_BACKUP_CHILD");
    // In a normal run the variable is not set and the test is skipped. The next test starts this
    // same program with the variable holding the path of the project.
    if (!file) GTEST_SKIP() << "runs only as the saver of the test below";
    auto d = Reload(plat::ToUtf8(*file));
    // Half the file's size stops the copy in the middle: for a file of 40 KB the write beyond 20
    // KB raises the signal. The limit is set after the load, so the load is not affected by it.
    const rlimit limit{static_cast<rlim_t>(fs::file_size(plat::ToUtf8(*file)) / 2),
                       static_cast<rlim_t>(fs::file_size(plat::ToUtf8(*file)) / 2)};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is not looked at, because the process should not get past this call. If it did,
    // the parent would notice by the missing signal.
    d->OnSaveDocument(*file);
}

TEST_F(ProjectTest, ASaveKilledDuringTheBackupLeavesTheOldBackupWhole) {
    BuildProject(*doc);
    const fs::path file = dir / "p.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(W(file)));
    // The second save is the one that makes the backup, as the first found no file to keep.
    ASSERT_TRUE(doc->OnSaveDocument(W(file)));
    const auto backup = ReadBytes(dir / "p.qvf.001");
    const auto project = ReadBytes(file);
    ASSERT_GT(backup.size(), 1024u);

    const std::string log = (dir / "child.log").string();
    fs::create_directory(dir / "tmp");  // what the killed saver leaves in its temporary folders
    // The name must match the test above exactly, since it selects what the child runs. TMPDIR
    // keeps the dead child's temporary folders inside this test's directory.
    const int pid = qvtest::StartThisProgram(
        "ProjectTest.BackupChild", {"QV_BACKUP_CHILD=" + file.string(), "TMPDIR=" + (dir / "tmp").string()}, log);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // This shows that the child really died of the size limit. An ordinary exit would mean the
    // save was not interrupted and the checks below would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;

    EXPECT_EQ(ReadBytes(dir / "p.qvf.001"), backup);
    EXPECT_EQ(ReadBytes(file), project);
    // The next save makes the backup anew and takes the dead saver's leftovers away.
    ASSERT_TRUE(doc->OnSaveDocument(W(file)));
    EXPECT_EQ(ReadBytes(dir / "p.qvf.001"), project);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The log and the tmp folder belong to the test, so no half-written copy is left beside the
    // project. The names are sorted first because a directory is listed in no fixed order.
    EXPECT_EQ(names, (std::vector<std::string>{"child.log", "p.qvf", "p.qvf.001", "tmp"}));
}

TEST_F(ProjectTest, RefusedFilesLeaveTheOpenDocumentAsItWas) {
    BuildProject(*doc);
    const fs::path good = dir / "good.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(W(good)));
    const auto main = ReadMainStream(good);
    // Snapshot, device pointer, macro count and path together describe the open document. They are
    // compared after the refusals, so a load that clears the document before it knows the file is
    // good would be caught.
    const auto before = doc->GetCurrentSnapshot();
    BVPICDevice* chip = doc->GetDevice();

    OldFile tooOld;
    tooOld.version = 6;
    OldFile future;
    future.version = 43;
    OldFile noChip;
    noChip.chip = L"NOT_A_CHIP";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        UINT message;
    };
    // The cases fail at different depths: some on damaged data, some on the version, and one when
    // the chip is looked up after part of the file has already been read.
    std::vector<Case> cases = {
        {"truncated", std::vector<std::uint8_t>(main.begin(), main.begin() + static_cast<long>(main.size() / 2)), 227},
        {"one byte short", std::vector<std::uint8_t>(main.begin(), main.end() - 1), 227},
        {"empty", {}, 227},
        {"version 6", BuildOldArchive(tooOld), 228},
        {"version 43 answered No", BuildOldArchive(future), 348},
        {"unknown chip, options cancelled", BuildOldArchive(noChip), 262},
        {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 227},
    };
    // The load offers the options dialog when the chip is unknown. Refusing it turns that case
    // into a failed load instead of one with a replacement chip.
    frame.acceptOptions = false;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "bad.qvf";
        WriteMainStream(file, c.bytes);
        // Messages collect in the fixture, so without this a case could pass on the text left by
        // an earlier one.
        messages.texts.clear();
        EXPECT_FALSE(doc->OnOpenDocument(W(file)));
        EXPECT_TRUE(messages.Saw(c.message));
        EXPECT_EQ(doc->GetDevice(), chip);
        EXPECT_EQ(doc->GetMacroCount(), 2);
        EXPECT_EQ(doc->GetPathName(), W(good));
        // The limit is static, so a refused load that touched it must put back the value of the
        // chip still in use.
        EXPECT_EQ(PortRef::GetPortLimit(), chip->GetPortCount());
    }
    // Not a compound file, and no file at all.
    { std::ofstream(dir / "plain.qvf") << "not a compound file"; }
    EXPECT_FALSE(doc->OnOpenDocument(W(dir / "plain.qvf")));
    EXPECT_FALSE(doc->OnOpenDocument(W(dir / "missing.qvf")));
    EXPECT_EQ(doc->GetCurrentSnapshot(), before);
}

TEST_F(ProjectTest, FailedSaveKeepsThePreviousFile) {
    BuildProject(*doc);
    const fs::path file = dir / "keep.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(W(file)));
    const auto before = ReadBytes(file);
    // Without a host the save fails at the panel record, when other records have already been
    // written. The old file survives just if the new one does not replace it before it is
    // complete.
    doc->SetPanelHost(nullptr);  // the panel record cannot be written
    doc->SetProjectTitle(L"changed");
    EXPECT_FALSE(doc->OnSaveDocument(W(file)));
    EXPECT_EQ(ReadBytes(file), before);
    // Finding the name at position 0 is a test for a prefix. The backup keep.qvf.001 passes, while
    // a temporary file under another name left by the failed save would not.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(e.path().filename().string().rfind("keep.qvf", 0) == 0) << e.path();
}

TEST_F(ProjectTest, ComponentsGoIntoNumberedSubStoragesAndADroppedOneKeepsTheRestAligned) {
    PlacingFrame placing;
    doc->SetRoles(placing.Roles());
    doc->AddComponent(Component(1, L"one"));
    // The bad class is put in the middle on purpose, so that a component before it and one after
    // it show whether the records stay in step.
    doc->AddComponent(Component(2, L"two", 0xDEAD));  // migrates to the null class: dropped
    doc->AddComponent(Component(3, L"three"));
    const fs::path file = dir / "components.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(W(file)));

    // The storage layer sees the three sub-storages with their classes.
    for (int i = 1; i <= 3; ++i) {
        auto sub = qvtest::SubStorage::Open(W(file), L"BVCOMPSTG" + std::to_wstring(i));
        ASSERT_NE(sub.Get(), nullptr) << i;
        plat::STATSTG stat;
        ASSERT_EQ(sub.Get()->Stat(&stat, plat::STATFLAG_NONAME), S_OK);
        // The second sub-storage still carries 0xDEAD: a save writes the class as it is, and the
        // migration takes place on loading.
        EXPECT_EQ(stat.clsid.Data1, i == 2 ? 0xDEADu : 0x11111111u);
    }

    CBrevantoDoc loaded;
    Attach(loaded);
    loaded.SetRoles(placing.Roles());
    ASSERT_TRUE(loaded.OnOpenDocument(W(file)));
    // The third component keeps storage number 3 although it moves up to index 1, so numbers come
    // from the stored order and not from the components that survive.
    EXPECT_EQ(placing.placed, (std::vector<std::string>{"1:state1", "3:state3"}));
    ASSERT_EQ(loaded.GetComponentCount(), 2);
    // If the custom code of the dropped component were not read and thrown away, "two" would end
    // up here.
    EXPECT_EQ(static_cast<TestComponent*>(loaded.GetComponent(1))->code, L"three");
    EXPECT_EQ(loaded.FindComponent(L"TEST(3)"), loaded.GetComponent(1));
    EXPECT_EQ(loaded.GetMacroCount(), 1);
    EXPECT_THROW(loaded.GetComponentAt(2), std::out_of_range);
    // The local frame is destroyed before the fixture's document, so the document gets the
    // fixture's roles back and is not left with pointers to a dead object.
    doc->SetRoles(frame.Roles());
}

TEST_F(ProjectTest, PanelExportAndImportCarryTheComponents) {
    PlacingFrame placing;
    doc->SetRoles(placing.Roles());
    doc->AddComponent(Component(4, L"four"));
    panel.value = 99;
    const fs::path file = dir / "panel.qvp";
    ASSERT_TRUE(doc->ExportPanel(W(file)));
    ASSERT_TRUE(ReadMainStream(file).size() > 0);

    auto other = std::make_unique<CBrevantoDoc>();
    Attach(*other);
    other->SetRoles(placing.Roles());
    ASSERT_TRUE(other->OnNewDocument());
    // An import replaces the panel's components and does not add to them: this one must be gone
    // afterwards, leaving a count of 1.
    other->AddComponent(Component(9, L"old"));
    // The two documents share one panel host, so the value is cleared to prove that the 99 comes
    // from the file and not from the export.
    panel.value = 0;
    ASSERT_TRUE(other->ImportPanel(W(file)));
    EXPECT_EQ(panel.value, 99);
    ASSERT_EQ(other->GetComponentCount(), 1);
    EXPECT_EQ(static_cast<TestComponent*>(other->GetComponent(0))->code, L"four");
    doc->SetRoles(frame.Roles());
}

// --- The first undo step after opening ------------------------------------------------------------------

namespace {

// A version 31 macro as that version wrote it: a header without slots and the icons' short
// records (description and marker).
struct OldMacroWriter {
    plat::Archive& ar;
    std::vector<std::unique_ptr<BVOperand>> places;  // stand-ins entered for the objects written

    void Object(const plat::RuntimeClass* cls) {
        ar.WriteClass(cls);
        places.push_back(std::make_unique<BVOperand>());
        ar.MapObject(places.back().get());
    }
    void IconHeader(const plat::RuntimeClass* cls, const std::wstring& description) {
        Object(cls);
        ar << description << LONG(0);
    }
    void StartOrEnd(bool start) {
        IconHeader(QV_RUNTIME_CLASS(BVStartStopCmd), L"");
        ar << LONG(start ? 1 : 0) << LONG(0) << LONG(0);
    }
    void Call(const std::wstring& macro) {
        IconHeader(QV_RUNTIME_CLASS(BVMacroCallCmd), L"call");
        ar << macro << LONG(0) << std::wstring() << WORD(0);  // no component, no arguments
        ar << std::wstring() << DWORD(0);                     // no return target
        ar << WORD(0);                                        // no parameter types
    }
    // The caller must pass in iconCount exactly the number of icons its function writes, since
    // nothing here checks it. One too few or too many would make the reader take the following
    // bytes for something else.
    void Macro(const std::wstring& name, LONG number, const std::function<void()>& icons, int iconCount) {
        Object(QV_RUNTIME_CLASS(BVFlowline));
        ar << name << LONG(600) << LONG(600) << std::wstring(L"about " + name);
        ar << LONG(VAR_NONE) << LONG(0) << LONG(0);  // return type, no parameters
        ar << LONG(0) << LONG(0);
        for (int i = 0; i < 16; ++i) ar << BYTE(0);
        ar << LONG(0);
        for (int i = 0; i < 8; ++i) ar << BYTE(0);
        ar << LONG(0) << LONG(0);  // no locals
        ar << number << BYTE(0);
        // Start and end are added to the count: Main with its one call announces 3 icons, and
        // Helper with none announces 2.
        ar.WriteCount(static_cast<std::uint64_t>(iconCount) + 2);
        StartOrEnd(true);
        icons();
        StartOrEnd(false);
    }
};

// The document's program in the undo form, written afresh.
std::vector<std::uint8_t> ProgramNow(CBrevantoDoc& d) {
    // Saving a step makes the snapshot come from the program as it is now and not from the step
    // kept since the load. It works on the undo history, so the tests ask CanEditUndo before they
    // call this.
    d.SaveUndoStep();
    return d.GetCurrentSnapshot();
}

}  // namespace

TEST_F(ProjectTest, UndoingTheFirstEditAfterOpeningGivesBackTheOpenedProgram) {
    BuildProject(*doc);
    const fs::path file = dir / "opened.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(W(file)));
    const std::unique_ptr<CBrevantoDoc> fresh = Reload(file);
    ASSERT_TRUE(fresh->HasLoadedFileStep());
    // The first step's snapshot, asked for before anything is written, is the program's.
    const std::vector<std::uint8_t> opened = fresh->GetCurrentSnapshot();
    ASSERT_FALSE(opened.empty());
    // The step made by the load and a step written from the live program must agree. If they did
    // not, undoing back to the opening would already change the program.
    EXPECT_EQ(ProgramNow(*fresh), opened);
    const fs::path expectedFile = dir / "expected.qvf";
    // The reference is a save of the reloaded document, so it has been through the same load as
    // the documents it is compared with.
    ASSERT_TRUE(fresh->OnSaveDocument(W(expectedFile)));

    struct Edit {
        const char* name;
        std::function<void(CBrevantoDoc&)> apply;
    };
    const Edit edits[] = {
        {"icon edit",
         [](CBrevantoDoc& d) {
             // BuildProject puts one icon of each registered kind into Main. If no decision were
             // among them, nothing would change here and the check that the snapshot differs would
             // fail.
             for (BVCommand* icon : d.GetFirstMacro()->GetCommands()) {
                 if (icon->GetKind() != kKindDecision) continue;
                 icon->SetDescription(L"edited");
                 icon->OnChanged(&d);
             }
         }},
        {"icon added",
         [](CBrevantoDoc& d) {
             AddCalculation(*d.GetFirstMacro(), {L"count = 2"});
             // Changes made directly on the model have to be reported to the document, which
             // records the undo step. The two flags differ below: edits of the flowline pass true
             // and true, those of a variable or the title false and true.
             d.SetProgramModified(true, true);
         }},
        {"icon deleted",
         [](CBrevantoDoc& d) {
             BVFlowline* main = d.GetFirstMacro();
             ASSERT_TRUE(main->DeleteCommand(main->GetCommands()[1]));
             d.SetProgramModified(true, true);
         }},
        {"macro renamed",
         [this](CBrevantoDoc& d) {
             // The active macro decides what EditCurrentMacro works on, and the callback stands
             // for the dialog, with true meaning OK. Both are reset because the later edits use
             // the same frame.
             frame.activeMacro = d.FindMacro(L"Helper", true);
             frame.editMacro = [](BVFlowline& m) {
                 m.SetMacroName(L"Renamed");
                 return true;
             };
             d.EditCurrentMacro();
             frame.editMacro = nullptr;
             frame.activeMacro = nullptr;
             ASSERT_NE(d.FindMacro(L"Renamed", true), nullptr);
         }},
        {"macro deleted",
         [this](CBrevantoDoc& d) {
             // The frame supplies the macro picked for deletion and the queued answer confirms the
             // question. Without the Yes the macro would stay and the check below would fail.
             frame.deleteName = L"Helper";
             messages.answers.push_back(IDYES);
             d.OnDeleteMacro();
             frame.deleteName.clear();
             ASSERT_EQ(d.FindMacro(L"Helper", true), nullptr);
         }},
        {"component call added",
         [](CBrevantoDoc& d) {
             auto* call = new BVMacroCallCmd(true);
             call->SetComponentName(L"LED(0)");
             call->SetCall(L"LEDOn", {}, L"");
             BVFlowline* main = d.GetFirstMacro();
             main->InsertCommand(call, main->GetCommands()[0]);
             d.SetProgramModified(true, true);
         }},
        {"variable renamed", [](CBrevantoDoc& d) { ASSERT_TRUE(d.RenameVariable(L"count", L"total", VAR_BYTE)); }},
        {"variable added",
         [](CBrevantoDoc& d) {
             d.GetVarManager().AddVariable(L"extra", VAR_INT, L"");
             d.SetProgramModified(false, true);
         }},
        {"title",
         [](CBrevantoDoc& d) {
             d.SetProjectTitle(L"other");
             d.SetProgramModified(false, true);
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        // Every edit gets a freshly loaded document, so that it is the first change after opening
        // and the undo leads back to the step of the load.
        const std::unique_ptr<CBrevantoDoc> d = Reload(file);
        e.apply(*d);
        ASSERT_NE(d->GetCurrentSnapshot(), opened);
        ASSERT_TRUE(d->CanEditUndo());
        d->OnEditUndo();
        // One undo has to use up the history: the edit must leave a single step, and the opening
        // itself cannot be undone.
        EXPECT_FALSE(d->CanEditUndo());
        EXPECT_EQ(d->GetCurrentSnapshot(), opened);
        // Redone and undone again, the same.
        d->OnEditRedo();
        d->OnEditUndo();
        EXPECT_EQ(ProgramNow(*d), opened);
        const fs::path saved = dir / "undone.qvf";
        ASSERT_TRUE(d->OnSaveDocument(W(saved)));
        // Equal snapshots cover the undo form alone. Comparing the saved streams shows that what
        // goes to the file is unchanged too.
        EXPECT_EQ(ReadMainStream(saved), ReadMainStream(expectedFile));
    }
}

TEST_F(ProjectTest, UndoingTheFirstEditAfterOpeningAnOldFileKeepsWhatTheLoadConverted) {
    // Version 31 names a called macro in any case; the load takes the macro's own name.
    OldFile f;
    f.version = 31;
    f.macros = [](plat::Archive& ar) {
        OldMacroWriter w{ar};
        ar.WriteCount(2);
        // Main calls "helper" in small letters while the macro is named "Helper". This difference
        // shows whether the load's conversion has been carried out.
        w.Macro(
            L"Main", 1, [&] { w.Call(L"helper"); }, 1);
        w.Macro(
            L"Helper", 2, [] {}, 0);
    };
    const fs::path file = dir / "old.qvf";
    WriteMainStream(file, BuildOldArchive(f));
    const std::unique_ptr<CBrevantoDoc> fresh = Reload(file);
    ASSERT_TRUE(fresh->HasLoadedFileStep());
    // Index 1 is the icon after the start icon, which is the call in Main. The text "no call"
    // cannot equal a macro name used here, so a missing call fails the comparison and does not
    // crash.
    auto callName = [](CBrevantoDoc& d) {
        auto* call = dynamic_cast<BVMacroCallCmd*>(d.GetFirstMacro()->GetCommands()[1]);
        return call ? call->GetMacroName() : std::wstring(L"no call");
    };
    ASSERT_EQ(callName(*fresh), L"Helper");
    // The reference is taken from the program after the conversion, not from the bytes in the
    // file.
    const std::vector<std::uint8_t> opened = ProgramNow(*fresh);

    const std::function<void(CBrevantoDoc&)> edits[] = {
        [](CBrevantoDoc& d) {
            AddCalculation(*d.GetFirstMacro(), {L"x = 1"});
            d.GetVarManager().AddVariable(L"x", VAR_BYTE, L"");
            d.SetProgramModified(true, true);
        },
        [](CBrevantoDoc& d) {
            BVFlowline* main = d.GetFirstMacro();
            // This edit removes the converted call itself, so undo has to bring it back. Were it
            // rebuilt from the old record without the conversion, it would be named "helper"
            // again.
            ASSERT_TRUE(main->DeleteCommand(main->GetCommands()[1]));
            d.SetProgramModified(true, true);
        },
    };
    for (const auto& edit : edits) {
        const std::unique_ptr<CBrevantoDoc> d = Reload(file);
        edit(*d);
        d->OnEditUndo();
        EXPECT_FALSE(d->CanEditUndo());
        // The snapshot is compared both as stored and as written anew, so the step and the live
        // program each have to hold the converted name.
        EXPECT_EQ(callName(*d), L"Helper");
        EXPECT_EQ(d->GetCurrentSnapshot(), opened);
        EXPECT_EQ(ProgramNow(*d), opened);
    }
}
