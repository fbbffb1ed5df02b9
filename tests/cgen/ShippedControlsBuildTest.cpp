// Every control the program folder ships, on a new project for every chip it ships, built as a
// user builds it: placed (its pins connected as placing and then the pin dialog connect them),
// each setting of its pages that takes another way through its code file, every macro it
// offers called from the main macro, the C generated and the HEX built with the program
// folder's own compile and link scripts. Each build either succeeds or stops at the control's
// own #error naming the control (a control the chip has too few pins for is refused by the
// program's check of the connections instead); a compiler error of any other kind fails, with
// the control, the chip, the setting and the first error. The builds run a few at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "components/host/ComponentControlRegistration.h"
#include "components/host/ComponentRegistry.h"
#include "controls/framework/PropertyAccess.h"
#include "document/CBrevantoDoc.h"
#include "document/ProgramGenerator.h"
#include "document/ProjectFixture.h"
#include "engine/KTE_ComponentMacros.h"
#include "model/BVMacroCallCmd.h"
#include "model/CNames.h"
#include "model/CodeBuffer.h"
#include "model/IconFixture.h"
#include "model/Variable.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/com/ComServer.h"
#include "platform/profile/Profile.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "targets/BVPICDevice.h"
#include "targets/PortRef.h"
#include "tools/ProjectBuilder.h"

namespace {

namespace fs = std::filesystem;

// A property a page sets, by name, with the kind of value the page puts.
struct PageSetting {
    const wchar_t* property;
    LONG value;
    char kind = 'i';  // 'i' Integer, 'l' Long, 'b' Boolean
};
struct CodePath {
    const char* name;
    std::vector<PageSetting> settings;
};

// The settings of each control's pages that choose another way through its code file (the
// control as it is placed is always built too), by plug-in.
const std::map<std::string, std::vector<CodePath>>& CodePaths() {
    static const std::map<std::string, std::vector<CodePath>> paths = {
        {"Accelerometer", {{"spi", {{L"sValue3", 0}, {L"prop_SPI", 1}}}, {"i2c", {{L"sValue3", 0}, {L"prop_SPI", 0}}}}},
        {"Bluetooth", {{"no flow control", {{L"BLU_232_HARDWARE", 0, 'b'}}}}},
        {"CAN", {{"internal", {{L"UseInternalCAN", 1, 'b'}}}}},
        {"CAN2", {{"internal", {{L"UseInternalCan", 1, 'b'}}}}},
        {"FAT16", {{"software bus", {{L"prop_bSW", 1}}}}},
        {"GPS", {{"software UART", {{L"prop_bSW", 1}}}}},
        {"GSM", {{"software UART", {{L"prop_bSW", 1}}}}},
        {"I2C_Master", {{"software bus", {{L"bSoftware", 1, 'b'}}}}},
        {"IrDA", {{"flow control", {{L"FCHardware", 1}}}}},
        {"PWM", {{"channel 2", {{L"PwmChannel", 2}}}}},
        // The page puts the pins in use with the options: 1, and one each for the receiver and
        // the transmitter, less one for the timer's own PWM output.
        {"RC5",
         {{"receiver 1", {{L"prop_iRXopt", 1}, {L"prop_iPinsUsed", 2}}},
          {"receiver 2", {{L"prop_iRXopt", 2}, {L"prop_iPinsUsed", 2}}},
          {"receiver 3", {{L"prop_iRXopt", 3}, {L"prop_iPinsUsed", 2}}},
          {"transmitter", {{L"prop_iTXopt", 1}, {L"prop_iPinsUsed", 2}}},
          {"transmitter PWM", {{L"prop_iTXopt", 1}, {L"prop_iModulation", 1}, {L"prop_iPinsUsed", 1}}},
          {"transmitter PWM 2",
           {{L"prop_iTXopt", 1}, {L"prop_iModulation", 1}, {L"prop_iPWMchannel", 2}, {L"prop_iPinsUsed", 1}}},
          {"transmitter modulated", {{L"prop_iTXopt", 1}, {L"prop_iModulation", 2}, {L"prop_iPinsUsed", 2}}}}},
        {"RF", {{"SPI mode 1", {{L"prop_iSPIMode", 1}}}}},
        {"RFID", {{"software UART", {{L"prop_bSW", 1}}}}},
        {"RS232",
         {{"software UART", {{L"UART_SELECT", 0}}},
          {"9 data bits", {{L"DATA_BITS", 1}}},
          {"7 data bits", {{L"DATA_BITS", 2}}}}},
        {"SPI_Legacy", {{"software bus", {{L"prop_bSW", 1}}}}},
        {"Speech", {{"output 0", {{L"Output", 0}}}, {"output 2", {{L"Output", 2}}}}},
        {"TCP_IP",
         {{"first board", {{L"prop_iHWVersion", 0}}},
          {"first board, software bus", {{L"prop_iHWVersion", 0}, {L"prop_bSW", 1}}},
          {"second board", {{L"prop_iHWVersion", 1}}},
          {"second board, software bus", {{L"prop_iHWVersion", 1}, {L"prop_bSW", 1}}}}},
        {"WebServer",
         {{"first board", {{L"prop_iHWVersion", 0}}},
          {"first board, software bus", {{L"prop_iHWVersion", 0}, {L"prop_bSW", 1}}},
          {"second board", {{L"prop_iHWVersion", 1}}},
          {"second board, software bus", {{L"prop_iHWVersion", 1}, {L"prop_bSW", 1}}}}},
        {"WLAN", {{"second UART", {{L"CommsOpt", 2}}}}},
        {"gLCD", {{"software bus", {{L"prop_bSW", 1}}}}},
    };
    return paths;
}

// The plug-ins of the program folder a user gets: every QV5_AVR_*.so but the test plug-ins the
// build lists beside the test programs.
std::vector<fs::path> ShippedPlugins() {
    std::set<std::string> tests;
    std::ifstream list(plat::ToUtf8(plat::ProgramPath(L"../tests-bin/test-controls.txt")));
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) tests.insert("QV5_AVR_" + line + ".so");
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(plat::ToUtf8(plat::ProgramPath(L"")))) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("QV5_AVR_", 0) == 0 && entry.path().extension() == ".so" && !tests.count(file))
            out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The control classes the user's class registry names with a server of the folder, by server file.
std::map<std::string, std::vector<CLSID>> RegisteredClasses() {
    std::map<std::string, std::vector<CLSID>> out;
    plat::RegKey classes;
    if (classes.Open(plat::HKEY_CLASSES_ROOT, L"CLSID") != ERROR_SUCCESS) return out;
    std::wstring name;
    for (DWORD i = 0; classes.EnumKey(i, name) == ERROR_SUCCESS; ++i) {
        GUID clsid{};
        if (!plat::GuidFromText(name, &clsid)) continue;
        const std::wstring server = GetComponentServerPath(clsid);
        std::wstring progId;  // a control's class has one, its pages' classes none
        if (!server.empty() && ProgIDFromCLSID(clsid, progId))
            out[fs::path(plat::ToUtf8(server)).filename().string()].push_back(clsid);
    }
    return out;
}

std::vector<std::wstring> ShippedChips() {
    std::vector<std::wstring> out;
    for (const auto& entry : fs::directory_iterator(plat::ToUtf8(plat::ProgramPath(L"QVD"))))
        if (entry.path().extension() == ".qvd") out.push_back(plat::FromUtf8(entry.path().stem().string()));
    std::sort(out.begin(), out.end());
    return out;
}

// The frame's part in placing: the control made and added, and the pin dialog as a user works
// it, each pin left unconnected given a free pin of the chip (its port first, as the dialog
// gives the pins sharing a port the same one).
class PlacingFrame : public qvdoc::TestFrame {
public:
    bool GetComponentClsid(UINT command, GUID& clsid) override {
        if (command != kCommand) return false;
        clsid = toPlace;
        return true;
    }
    BVComponent* AddComponent(CBrevantoDoc& d, const GUID& clsid, LONG instance) override {
        auto c = std::make_unique<BVComponent>(clsid, nullptr, &d, instance);
        if (!c->HasControl()) return nullptr;
        BVComponent* raw = c.get();
        d.AddComponent(std::move(c));
        return raw;
    }
    void RunPinConnections(CBrevantoDoc& d, BVComponent& component) override { ConnectFreePins(d, component); }

    static constexpr UINT kCommand = 40001;
    GUID toPlace{};

private:
    static bool Taken(CBrevantoDoc& d, LONG port, LONG bit) {
        int pin = 0, direction = 0;
        return d.FindComponentOnPin(static_cast<DWORD>(port), static_cast<int>(bit), pin, direction) != nullptr;
    }
    static void ConnectFreePins(CBrevantoDoc& d, BVComponent& component) {
        IQuorvaneComponentV5Ptr control = component.GetInterface();
        const BVPICDevice* chip = d.GetDevice();
        if (!chip) return;
        const LONG pins = control.PinCount();
        if (control.IsAnalogue()) {
            for (LONG i = 0; i < pins; ++i) {
                if (control.GetPort(i) != -1) continue;
                for (int channel = 0; channel < chip->GetADCCount(); ++channel) {
                    int pin = 0;
                    if (chip->GetADCPin(channel) < 1 || d.FindComponentOnADCChannel(channel, pin)) continue;
                    control.PutPort(i, channel);
                    break;
                }
            }
            return;
        }
        for (LONG i = 0; i < pins; ++i) {
            if (control.GetPort(i) != -1 && control.GetBit(i) != -1) continue;
            // The port: the one its pin group has, else the wanted one, else the first with a free
            // bit (a port the chip lacks counts as none, as the dialog shows it).
            auto chipHas = [&](LONG p) {
                return p >= 0 && PortRef(static_cast<DWORD>(p)).IsValid(chip->GetPortCount()) &&
                       chip->GetPortMask(PortRef(static_cast<DWORD>(p))) != 0;
            };
            LONG port = chipHas(control.GetPort(i)) ? control.GetPort(i) : -1;
            const LONG shared = control.SamePortAsID(i);
            if (port == -1 && shared != -1 && chipHas(control.GetPort(shared))) port = control.GetPort(shared);
            auto freeBit = [&](LONG p) {
                const DWORD mask = chip->GetPortMask(PortRef(static_cast<DWORD>(p)));
                const LONG desired = control.DesiredBit(i);
                if (desired >= 0 && desired < 32 && (mask >> desired & 1u) && !Taken(d, p, desired)) return desired;
                for (LONG b = 0; b < 32; ++b)
                    if ((mask >> b & 1u) && !Taken(d, p, b)) return b;
                return LONG{-1};
            };
            if (port == -1) {
                std::vector<LONG> candidates{control.DesiredPort(i)};
                for (int p = 0; p < chip->GetPortCount(); ++p)
                    candidates.push_back(static_cast<LONG>(PortRef(static_cast<DWORD>(p)).GetRaw(true)));
                for (LONG p : candidates) {
                    if (!chipHas(p)) continue;
                    if (freeBit(p) != -1) {
                        port = p;
                        break;
                    }
                }
            }
            // No free pin left on the chip: the pin stays not connected.
            control.PutPort(i, port);
            control.PutBit(i, port == -1 ? -1 : freeBit(port));
        }
    }
};

// One control on one chip with one way through its code file.
struct Build {
    std::string control, chip, path;
    fs::path c;
    std::string problem;             // before the compiler: the reason the C was not written
    std::string tooFewPins;          // the program's refusal of a control it cannot connect
    std::vector<std::string> names;  // the control's names: class, display name, its code file's description
    std::string firstError, errorDirective;
    bool built = false;
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
std::string Letters(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
    return out;
}

// The first line of the compiler's output that reports an error.
std::string FirstErrorLine(const std::string& output) {
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        if (line.find("error:") != std::string::npos || line.find("/ld: ") != std::string::npos) return line;
        start = end + 1;
    }
    return output.substr(0, output.find('\n'));
}

// The message of a #error line ("... error: #error "X: ...""), empty when the line is another error.
std::string ErrorDirective(const std::string& line) {
    const size_t at = line.find("error: #error");
    return at == std::string::npos ? std::string() : line.substr(at + 13);
}

// The message names the control: its class name, display name or their first word.
bool NamesControl(const std::string& message, const std::vector<std::string>& names) {
    const std::string text = Letters(message);
    for (const std::string& name : names) {
        const std::string whole = Letters(name);
        if (whole.size() >= 2 && text.find(whole) != std::string::npos) return true;
        const std::string first = Letters(name.substr(0, name.find_first_of(" _")));
        if (first.size() >= 3 && text.find(first) != std::string::npos) return true;
    }
    return false;
}

// The line of the generated C the first error names.
std::string SourceLine(const Build& b) {
    const std::string tag = b.c.filename().string() + ":";
    const size_t at = b.firstError.find(tag);
    if (at == std::string::npos) return {};
    const int line = std::atoi(b.firstError.c_str() + at + tag.size());
    std::ifstream in(b.c);
    std::string text;
    for (int i = 0; i < line && std::getline(in, text);) ++i;
    return text;
}

void PutSetting(IDispatch* d, const PageSetting& s) {
    switch (s.kind) {
        case 'b':
            vb::PutBooleanProperty(d, s.property, s.value != 0);
            break;
        case 'l':
            vb::PutLongProperty(d, s.property, s.value);
            break;
        default:
            vb::PutIntegerProperty(d, s.property, static_cast<std::int16_t>(s.value));
    }
}

// The globals that take the macros' results, by type.
struct ResultVariable {
    int type;
    const wchar_t* name;
};
constexpr ResultVariable kResults[] = {{VAR_BYTE, L"r_byte"},     {VAR_INT, L"r_int"},      {VAR_LONG, L"r_long"},
                                       {VAR_UINT16, L"r_ushort"}, {VAR_UINT32, L"r_ulong"}, {VAR_FLOAT, L"r_float"},
                                       {VAR_BOOL, L"r_bool"},     {VAR_STRING, L"r_text"}};

std::wstring ResultFor(const std::wstring& type) {
    int t = ParseVarTypeName(type);
    if (t == VAR_NONE) t = VAR_INT;  // a number the user keeps in an Integer
    for (const ResultVariable& r : kResults)
        if (r.type == t) return r.name;
    return L"r_int";
}

std::wstring ArgumentFor(const std::wstring& type) {
    switch (ParseVarTypeName(type)) {
        case VAR_STRING:
            return L"\"ab\"";
        case VAR_FLOAT:
            return L"1.5";
        default:
            return L"1";
    }
}

class ShippedControlsBuild : public ::testing::Test {
protected:
    void SetUp() override {
        for (const ComponentControlRegistration& r : RegisterComponentControls()) (void)r;
        CBrevantoDoc::SetDefaultChip(L"", true);
        CBrevantoDoc::ResetDefaultChipCache();
    }
    void TearDown() override { CoFreeUnusedLibraries(); }

    // The project of one build: written to its folder, its C generated there.
    void Generate(const CLSID& clsid, const std::wstring& chip, const CodePath* path, Build& b) {
        frame.chip = chip;
        frame.toPlace = clsid;
        CBrevantoDoc doc;
        doc.SetRoles(frame.Roles());
        doc.SetPanelHost(&panel);
        if (!doc.OnNewDocument() || !doc.GetDevice()) {
            b.problem = "no new project on the chip";
            return;
        }
        try {
            doc.OnAddComponent(PlacingFrame::kCommand);
            if (doc.GetComponentCount() != 1) {
                b.problem = "not placed" + Messages();
                return;
            }
            BVComponent* c = doc.GetComponent(0);
            b.names = {
                b.control, plat::ToUtf8(c->GetDisplayName()),
                plat::ToUtf8(plat::ReadProfileString(c->GetCodeFilePath(), L"Settings", L"Description", L"", 255))};
            plat::ComPtr<IDispatch> d;
            d.QueryFrom(c->GetControlUnknown());
            if (path) {
                if (!d) {
                    b.problem = "no properties by name";
                    return;
                }
                for (const PageSetting& s : path->settings) PutSetting(d.Get(), s);
                doc.SetupComponentsForTarget();
            }
            if (c->GetInterface().PinCount() > 0) frame.RunPinConnections(doc, *c);
            // A chip with too few pins for the control: the program's own check of the
            // connections refuses the build.
            std::wstring unconnected;
            if (!doc.CheckComponentConnections(unconnected)) {
                b.tooFewPins = plat::ToUtf8(unconnected);
                return;
            }
            for (const ResultVariable& r : kResults)
                qvexamples::Global(doc, r.type == VAR_STRING ? std::wstring(r.name) + L"[20]" : r.name, r.type);
            std::unique_ptr<KTE_ComponentMacros> macros = c->QueryComponentInterface();
            if (!macros) {
                b.problem = "no macros";
                return;
            }
            const std::vector<std::wstring> names = macros->MacroNames();
            for (size_t m = 0; m < names.size(); ++m) {
                if (macros->MacroIsPrivate(static_cast<int>(m))) continue;
                const KTE_Signature macro = KTE_SplitSignature(names[m]);
                std::vector<std::wstring> arguments;
                for (const std::wstring& p : macros->MacroParameters(static_cast<int>(m)))
                    arguments.push_back(ArgumentFor(KTE_SplitSignature(p).type));
                auto* icon = new BVMacroCallCmd(true);
                icon->SetComponentName(c->FormatName(1));
                icon->SetCall(macro.name, arguments,
                              plat::EqualsNoCase(macro.type, L"void") ? L"" : ResultFor(macro.type));
                qvexamples::Add(doc.GetFirstMacro(), icon);
            }
        } catch (const plat::ComError& e) {
            b.problem = "the control failed: " + plat::ToUtf8(e.ErrorMessage());
            return;
        }
        const fs::path folder = dir / (b.control + "-" + b.chip + "-" + std::to_string(++m_count));
        fs::create_directories(folder);
        const fs::path project = folder / "p.qvf";
        if (!doc.OnSaveDocument(qvdoc::W(project))) {
            b.problem = "not saved: " + plat::ToUtf8(doc.GetFileIO().GetLastError());
            return;
        }
        CodeBuffer code;
        code.SetEnabled(false);
        messages.texts.clear();
        if (!doc.GenerateCCode(false, false, &code) || code.GetErrorCount() > 0) {
            b.problem = "the generator stopped:";
            for (int i = 0; i < code.GetErrorCount(); ++i)
                b.problem += " " + plat::ToUtf8(code.GetError(i).message) + " " + plat::ToUtf8(code.GetError(i).detail);
            b.problem += Messages();
            return;
        }
        b.c = plat::ToUtf8(ProgramGenerator::CFilePath(doc.GetPathName()));
        doc.OnCloseDocument();
    }

    std::string Messages() const {
        std::string out;
        for (const std::wstring& t : messages.texts) out += " [" + plat::ToUtf8(t) + "]";
        return out;
    }

    icontest::Texts texts;  // the program's language: its texts go into the generated C
    qvtest::TempDir dir;
    qvdoc::MessageLog messages;
    PlacingFrame frame;
    qvdoc::TestPanel panel;
    int m_count = 0;
};

// The program folder's compile and link steps, as the program runs them.
void CompileAndLink(Build& b) {
    const std::string tools = plat::ToUtf8(plat::ProgramPath(L"tools"));
    const fs::path elf = fs::path(b.c).replace_extension(".elf");
    const fs::path hex = fs::path(b.c).replace_extension(".hex");
    std::string output;
    const std::string compile = "cd \"" + b.c.parent_path().string() + "\" && sh \"" + tools + "/avr-compile.sh\" " +
                                Lower(b.chip) + " \"" + elf.string() + "\" \"" + b.c.string() + "\"";
    if (qvtest::RunCommand(compile, &output) != 0) {
        b.firstError = FirstErrorLine(output);
        b.errorDirective = ErrorDirective(b.firstError);
        return;
    }
    if (qvtest::RunCommand("sh \"" + tools + "/avr-link.sh\" \"" + elf.string() + "\" \"" + hex.string() + "\"",
                           &output) != 0) {
        b.firstError = "link: " + FirstErrorLine(output);
        return;
    }
    b.built = fs::exists(hex) && fs::file_size(hex) > 0;
    if (!b.built) b.firstError = "no HEX file";
    // What a passed build leaves takes room only.
    std::error_code ignored;
    if (b.built) fs::remove_all(b.c.parent_path(), ignored);
}

TEST_F(ShippedControlsBuild, EveryControlBuildsOnEveryChipOrRefusesItWithItsOwnError) {
    const std::vector<fs::path> plugins = ShippedPlugins();
    const std::vector<std::wstring> chips = ShippedChips();
    ASSERT_GE(chips.size(), 7u);
    const auto classes = RegisteredClasses();
    std::vector<Build> builds;
    std::set<std::string> controls;
    for (const fs::path& plugin : plugins) {
        const std::string file = plugin.filename().string();
        const auto found = classes.find(file);
        ASSERT_NE(found, classes.end()) << file << " registered no class";
        const std::string control = plugin.stem().string().substr(8);
        const auto paths = CodePaths().find(control);
        for (const CLSID& clsid : found->second) {
            controls.insert(control);
            for (const std::wstring& chip : chips) {
                std::vector<const CodePath*> ways{nullptr};
                if (paths != CodePaths().end())
                    for (const CodePath& p : paths->second) ways.push_back(&p);
                for (const CodePath* way : ways) {
                    Build b;
                    b.control = control;
                    b.chip = plat::ToUtf8(chip);
                    b.path = way ? way->name : "as placed";
                    Generate(clsid, chip, way, b);
                    builds.push_back(std::move(b));
                }
            }
        }
    }
    EXPECT_GE(controls.size(), 37u);
    for (const auto& [name, ways] : CodePaths()) EXPECT_TRUE(controls.count(name)) << name << " is not shipped";

    // A few compilers at a time.
    std::atomic<size_t> next{0};
    const unsigned workers = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            for (size_t i = next++; i < builds.size(); i = next++)
                if (builds[i].problem.empty() && builds[i].tooFewPins.empty()) CompileAndLink(builds[i]);
        });
    for (std::thread& t : pool) t.join();

    int built = 0;
    std::vector<std::string> refusals, unconnectable;
    for (const Build& b : builds) {
        SCOPED_TRACE(b.control + " on " + b.chip + " (" + b.path + ")");
        if (!b.problem.empty()) {
            ADD_FAILURE() << b.problem;
            continue;
        }
        if (!b.tooFewPins.empty()) {
            unconnectable.push_back(b.control + " on " + b.chip + " (" + b.path + "): " + b.tooFewPins);
            continue;
        }
        if (b.built) {
            ++built;
            continue;
        }
        if (b.errorDirective.empty()) {
            ADD_FAILURE() << "a compiler error: " << b.firstError << "\n  at: " << SourceLine(b);
            continue;
        }
        EXPECT_TRUE(NamesControl(b.errorDirective, b.names))
            << "the refusal does not name the control: " << b.firstError;
        refusals.push_back(b.control + " on " + b.chip + " (" + b.path + "):" + b.errorDirective);
    }
    std::printf("%zu builds: %d built, %zu refused by the control, %zu with pins the chip cannot connect\n",
                builds.size(), built, refusals.size(), unconnectable.size());
    for (const std::string& r : refusals) std::printf("  %s\n", r.c_str());
    for (const std::string& u : unconnectable) std::printf("  %s\n", u.c_str());
}

}  // namespace
