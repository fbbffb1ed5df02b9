// The panel command icon's run-time commands on a real panel: a project's Main macro of
// panel icons simulated in the document's execution context, values from the program's
// expressions, results in its variables, and the messages for wrong kinds and bad arguments.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "components/host/CPanelBevel.h"
#include "components/host/CPanelCreatorPane.h"
#include "components/host/CPanelImage.h"
#include "components/host/CPanelLine.h"
#include "components/host/CPanelShape.h"
#include "components/host/CPanelText.h"
#include "document/ProjectFixture.h"
#include "model/BVExecContext.h"
#include "model/BVPanelCmd.h"
#include "model/HeadlessSimulationViews.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"

namespace {

// A panel whose screen keeps what was painted until the pane is repainted.
class ScreenPane : public CPanelCreatorPane {
public:
    // Paints at once into a fresh recording and replaces the old one, so `screen` holds the
    // drawing calls of the latest repaint only.
    void InvalidateAndUpdate() override {
        ++repaints;
        plat::RecordingDC dc(200, 200);
        Paint(dc, SIZE{200, 200});
        screen.clear();
        for (const auto& call : dc.Calls()) screen.push_back(call.name);
    }
    // Counts shapes in the last repaint, not in the pane: an item hidden since then is still
    // counted.
    int DrawnItems() const {
        int n = 0;
        for (const std::string& name : screen) n += name == "Rectangle" || name == "Ellipse";
        return n;
    }
    int repaints = 0;
    std::vector<std::string> screen;
};

// Leads the running program's panel commands to the test's pane. The pointer is borrowed and stays
// null until the fixture's SetUp sets it.
class PanelViews : public HeadlessSimulationViews {
public:
    BVPanelCommands* GetPanelPane() override { return pane; }
    CPanelCreatorPane* pane = nullptr;
};

class PanelFrame : public qvdoc::TestFrame {
public:
    BVSimulationViews* GetSimulationViews() override { return &views; }
    PanelViews views;
};

// A test puts items on the pane with Item, adds icons to Main with Program and runs them with
// Simulate. It then checks the items, the run's variables through Int and Str, and the collected
// messages.
class PanelCommandTest : public qvdoc::ProjectTest {
protected:
    void SetUp() override {
        texts = std::make_unique<paneltest::PanelTexts>();
        ProjectTest::SetUp();
        // From here the document reaches the pane through panelFrame, a member of this class,
        // which is why TearDown releases the document before the members go.
        doc->SetRoles(panelFrame.Roles());
        panelFrame.views.pane = &pane;
        pane.InitBackground(L"Panel");
        VarManager& vars = doc->GetVarManager();
        for (const wchar_t* n : {L"x", L"y", L"w", L"h", L"x1", L"y1", L"x2", L"y2", L"r", L"g", L"b", L"v", L"a"})
            vars.AddVariable(n, VAR_LONG, L"");
        vars.AddVariable(L"s", VAR_STRING, L"");
        vars.SetArraySize(L"s", 20);
        main = doc->GetMacro(0);
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override {
        // Simulate leaves its run in place for reading, so it is ended here before the document is
        // destroyed.
        if (doc && doc->GetExecContext()) doc->StopSimulation();
        doc.reset();
        texts.reset();
    }

    // The pane takes ownership; the returned pointer is borrowed and is good only while the pane
    // keeps the item.
    template <class T>
    T* Item(std::unique_ptr<T> item, const wchar_t* name) {
        T* raw = item.get();
        pane.AppendItem(std::move(item));
        raw->SetName(name);
        return raw;
    }
    // Panel icons from their command texts (object:command:arguments), before Main's end.
    void Program(std::initializer_list<const wchar_t*> lines) {
        // A second call in the same test adds to the earlier icons, so the next run carries out
        // the old lines first and then the new ones.
        for (const wchar_t* line : lines) {
            auto* icon = new BVPanelCmd();
            ASSERT_TRUE(icon->ParseCommandText(line)) << plat::ToUtf8(line);
            // The list is fetched again for each line because the last but one icon changes. With
            // begin and end only, the first line goes after begin and the second after the first,
            // so the lines run in the order written.
            const std::vector<BVCommand*> icons = main->GetCommands();
            main->InsertCommand(icon, icons[icons.size() - 2]);
        }
    }
    // Runs the program to its end; variables are read while the run still exists.
    void Simulate() {
        // A test that simulates twice calls StopSimulation in between, which also ends access to
        // the first run's variables.
        ASSERT_TRUE(doc->StartSimulation(false));
        BVExecContext* run = doc->GetExecContext();
        // The limit of 1000 steps keeps a program that does not end from hanging the test.
        for (int i = 0; i < 1000 && run->Step(); ++i) {
        }
    }
    // Reads the run's variable, so a run must exist. The result of Find is used unchecked, and the
    // name must therefore be a known variable.
    std::int64_t Int(const wchar_t* name) {
        return doc->GetExecContext()->GetCore().GetGlobals().Find(name)->GetInt64(0);
    }
    std::wstring Str(const wchar_t* name) {
        return doc->GetExecContext()->GetCore().GetGlobals().Find(name)->GetString(0);
    }
    std::wstring WrongKind(const wchar_t* command) {
        return L"The command " + std::wstring(command) + L" does not apply to this kind of panel object.";
    }

    std::unique_ptr<paneltest::PanelTexts> texts;
    PanelFrame panelFrame;
    ScreenPane pane;
    BVFlowline* main = nullptr;
};

TEST_F(PanelCommandTest, CommandsReadAndChangeAShapeFoundWhateverTheLetterCase) {
    CPanelShape* lamp = Item(std::make_unique<CPanelShape>(&pane, POINT{10, 20}, 30, 40), L"Lamp");
    VarValue three;
    three.integer = 3;
    // Set before the run starts, so that the program's expressions a+1 and 2*a give 4 and 6.
    doc->GetVarManager().FindVariable(L"a")->SetInitialValue(three, L"3");
    // The results depend on the order. Move takes the shape from (10, 20) to (15, 15), and
    // GetCoords adds the size 30 by 40 to give 45 and 55. SetPos then places it at (4, 6), and
    // GetSize still reads the old size because SetSize comes after it.
    Program({L"lAmP:GetPos:x:y", L"Lamp:Move:5:-5", L"Lamp:GetCoords:x1:y1:x2:y2", L"Lamp:SetPos:a+1:2*a",
             L"Lamp:GetSize:w:h", L"Lamp:SetSize:50:60", L"Lamp:SetColor:2:300:2:3", L"Lamp:GetColor:2:r:g:b",
             L"Lamp:Hide", L"Lamp:GetVisible:v"});
    Simulate();
    EXPECT_EQ((std::vector<std::int64_t>{Int(L"x"), Int(L"y")}), (std::vector<std::int64_t>{10, 20}));
    EXPECT_EQ((std::vector<std::int64_t>{Int(L"x1"), Int(L"y1"), Int(L"x2"), Int(L"y2")}),
              (std::vector<std::int64_t>{15, 15, 45, 55}));
    EXPECT_EQ((std::vector<std::int64_t>{Int(L"w"), Int(L"h")}), (std::vector<std::int64_t>{30, 40}));
    // Red 300 is 300 AND 0xFF; colour 2 of a shape is its fill.
    EXPECT_EQ((std::vector<std::int64_t>{Int(L"r"), Int(L"g"), Int(L"b")}), (std::vector<std::int64_t>{44, 2, 3}));
    // Red is the lowest byte of a COLORREF, and 300 leaves 300 - 256 = 44.
    EXPECT_EQ(lamp->GetFillColour(), static_cast<COLORREF>(44 | 2 << 8 | 3 << 16));
    // Right and bottom are position plus new size: 4 + 50 and 6 + 60.
    EXPECT_EQ(lamp->GetRect(), (RECT{4, 6, 54, 66}));
    EXPECT_TRUE(lamp->IsHidden());
    EXPECT_EQ(Int(L"v"), 0);
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(PanelCommandTest, LinesAnswerWithTheirEndPoints) {
    CPanelLine* wire = Item(std::make_unique<CPanelLine>(&pane), L"Wire");
    wire->SetStart(POINT{100, 50});
    wire->SetEnd(POINT{40, 80});
    // A line's size is its end minus its start and keeps its sign: 40 - 100 = -60 and 80 - 50 =
    // 30. Move shifts both ends, so the start becomes (101, 52). SetSize keeps the start and
    // places the end at (101 + 10, 52 - 10) = (111, 42).
    Program({L"Wire:GetSize:w:h", L"Wire:GetPos:x:y", L"Wire:Move:1:2", L"Wire:SetSize:10:-10",
             L"Wire:GetCoords:x1:y1:x2:y2", L"Wire:GetVisible:v"});
    Simulate();
    EXPECT_EQ((std::vector<std::int64_t>{Int(L"w"), Int(L"h")}), (std::vector<std::int64_t>{-60, 30}));
    EXPECT_EQ((std::vector<std::int64_t>{Int(L"x"), Int(L"y")}), (std::vector<std::int64_t>{100, 50}));
    EXPECT_EQ((std::vector<std::int64_t>{Int(L"x1"), Int(L"y1"), Int(L"x2"), Int(L"y2")}),
              (std::vector<std::int64_t>{101, 52, 111, 42}));
    EXPECT_EQ(Int(L"v"), 1);

    // SetCoords places both ends.
    Program({L"Wire:SetCoords:1:2:3:4"});
    doc->StopSimulation();
    Simulate();
    EXPECT_EQ(wire->GetStart(), (POINT{1, 2}));
    EXPECT_EQ(wire->GetEnd(), (POINT{3, 4}));
}

TEST_F(PanelCommandTest, TextsBevelsAndPicturesTakeTheirOwnCommands) {
    CPanelText* label = Item(std::make_unique<CPanelText>(&pane, POINT{0, 0}), L"Label");
    CPanelBevel* frame = Item(std::make_unique<CPanelBevel>(&pane, POINT{5, 5}, 20, 20), L"Frame");
    CPanelImage* picture = Item(std::make_unique<CPanelImage>(&pane, POINT{7, 9}, 16, 12), L"Picture");
    CPanelShape* lamp = Item(std::make_unique<CPanelShape>(&pane, POINT{0, 0}, 8, 8), L"Lamp");
    // Read before the run, as the size that SetSize must leave alone.
    const SIZE natural = picture->GetSize();
    // The variable a has no initial value here and counts as 0, so the text becomes "40". The
    // three commands that do not fit their item stand among and after valid ones, which shows that
    // the program goes on after a message.
    Program({L"Label:SetText:ToString$(a + 40)", L"Label:GetText:s", L"Label:SetColor:1:1:2:3",
             L"Frame:SetColor:1:9:8:7", L"Frame:GetColor:2:r:g:b", L"Picture:SetSize:80:40", L"Lamp:GetText:s",
             L"Picture:GetColor:1:r:g:b", L"Label:SetCoords:1:2:3:4"});
    Simulate();
    EXPECT_EQ(label->GetText(), L"40");
    // Lamp:GetText:s ran later and was refused, so it left the variable as Label had set it.
    EXPECT_EQ(Str(L"s"), L"40");
    EXPECT_EQ(label->GetTextColour(), static_cast<COLORREF>(0x030201));
    // A bevel's odd numbers are its first pen, even numbers its second.
    EXPECT_EQ(frame->GetColour1(), static_cast<COLORREF>(0x070809));
    // Picture:GetColor names the same variables afterwards, but being refused it does not
    // overwrite them.
    EXPECT_EQ(Int(L"r"), static_cast<std::int64_t>(frame->GetColour2() & 0xFF));
    // A picture at its natural size is not sized, and that is no error.
    EXPECT_EQ(picture->GetSize(), natural);
    EXPECT_EQ(lamp->GetRect(), (RECT{0, 0, 8, 8}));
    EXPECT_EQ(messages.texts,
              (std::vector<std::wstring>{WrongKind(L"GetText"), WrongKind(L"GetColor"), WrongKind(L"SetCoords")}));
}

TEST_F(PanelCommandTest, BadArgumentsAreReportedAndChangeNothing) {
    CPanelShape* lamp = Item(std::make_unique<CPanelShape>(&pane, POINT{10, 20}, 30, 40), L"Lamp");
    // A result that names no variable is reported and the others are still stored; a value
    // that does not parse keeps its command from changing the item, each bad value reported;
    // a text is no number and a constant no variable.
    VarValue five;
    five.integer = 5;
    // K is made a constant so that GetSize has a result name that exists but cannot be stored to.
    doc->GetVarManager().AddVariable(L"K", VAR_LONG, L"")->SetConstantValue(five, L"5");
    // The nine messages come in program order: one each for GetPos, SetPos, Move and GetText, two
    // for GetSize, one for SetText and two for the last SetPos, whose arguments are both bad.
    Program({L"Lamp:GetPos:nosuch:y", L"Lamp:SetPos:1:2 +", L"Lamp:Move:nosuch:5", L"Lamp:GetText:s",
             L"Lamp:GetSize:s:K", L"Lamp:SetText:1", L"Lamp:SetPos:nosuch:nosuch"});
    Simulate();
    // The second result of GetPos is stored although the first names no variable.
    EXPECT_EQ(Int(L"y"), 20);
    // The first SetPos has a valid 1 as its x, yet neither coordinate is applied.
    EXPECT_EQ(lamp->GetPosition(), (POINT{10, 20}));
    const std::wstring unknown = L"Error: unknown variable.";
    EXPECT_EQ(messages.texts, (std::vector<std::wstring>{unknown, unknown, unknown, WrongKind(L"GetText"), unknown,
                                                         unknown, WrongKind(L"SetText"), unknown, unknown}));
}

TEST_F(PanelCommandTest, TheResultTellsWhetherTheCommandWasForAnItem) {
    Item(std::make_unique<CPanelShape>(&pane, POINT{0, 0}, 8, 8), L"Lamp");
    // The run is never stepped; it only has to exist as the context for the direct calls below.
    ASSERT_TRUE(doc->StartSimulation(true));
    BVExecContext& run = *doc->GetExecContext();
    BVCommand* icon = main->GetFirstCommand();
    const std::wstring none[8];
    struct Case {
        const wchar_t* object;
        int command;
        bool result;
    };
    // True means that the command reached an item, not that it succeeded: 13 is refused for a
    // shape with a message and still gives true. Numbers 0, 16 and -1 give false, as does an
    // unknown name. "Panel" is the name given to the background in SetUp, which is not found as an
    // item.
    for (const Case& c :
         {Case{L"LAMP", 2, true}, Case{L"Lamp", 15, true}, Case{L"Lamp", 0, false}, Case{L"Lamp", 16, false},
          Case{L"Lamp", -1, false}, Case{L"Nobody", 2, false}, Case{L"Panel", 3, false}, Case{L"Lamp", 13, true}}) {
        EXPECT_EQ(pane.ExecuteObjectCommand(run, icon, c.object, c.command, false, 0, none), c.result)
            << plat::ToUtf8(c.object) << " " << c.command;
    }
    // Only the wrong kind is reported; unknown names and numbers outside the range pass without a
    // message.
    EXPECT_EQ(messages.texts, (std::vector<std::wstring>{WrongKind(L"GetText")}));
}

TEST_F(PanelCommandTest, HideShowsOnTheScreenOnlyAfterRefresh) {
    Item(std::make_unique<CPanelShape>(&pane, POINT{10, 10}, 30, 30), L"Lamp");
    // Gives the screen a first picture with the shape on it, and brings the repaint count to 1.
    pane.InvalidateAndUpdate();
    ASSERT_EQ(pane.DrawnItems(), 1);
    Program({L"Lamp:Hide"});
    Simulate();
    EXPECT_EQ(pane.DrawnItems(), 1);  // hidden, but the screen has not been repainted
    EXPECT_EQ(pane.repaints, 1);

    // Added after Hide, so the second run hides the shape and then repaints.
    Program({L"Lamp:Refresh"});
    doc->StopSimulation();
    Simulate();
    // Exactly one more than before: stopping and starting the simulation repaint nothing by
    // themselves.
    EXPECT_EQ(pane.repaints, 2);
    EXPECT_EQ(pane.DrawnItems(), 0);
}

}  // namespace
