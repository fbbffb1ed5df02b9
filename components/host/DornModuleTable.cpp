/*
 * Answers questions about the modules from fixed tables: which index a class id or name has, which
 * modules a component may use, and what a module's terminals are called. The module index ties
 * them together: it is the position in Table, the number listed in Rules and the argument of the
 * name look-ups. GetDornModulesForComponent goes through Rules, Refused and IsFree in that order,
 * and IsFree in turn searches Table.
 */
#include "components/host/DornModuleTable.h"

#include <initializer_list>
#include <vector>

#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

namespace {

GUID G(const wchar_t* text) {
    GUID g{};
    plat::GuidFromText(text, &g);
    return g;
}

// Terminal set: element n-1 is n for every n in the ranges given.
struct Set {
    // Copying a Set copies only the view of its ranges, not the ranges themselves. The named sets
    // in Table are static, so their arrays outlive each use there.
    std::initializer_list<std::pair<int, int>> ranges;
};

// Clears the array, then marks each range with both ends included: {9, 16} sets elements 8 to 15.
// Ranges must stay within 1 to 18, since n - 1 indexes the array directly.
void Fill(int (&set)[18], Set s) {
    for (int& v : set) v = 0;
    for (auto [from, to] : s.ranges)
        for (int n = from; n <= to; ++n) set[n - 1] = n;
}

// Keeps the name pointer without copying the text, so name must be a literal or live as long as
// the table. A null clsid becomes GUID_NULL.
DornModuleEntry Entry(const wchar_t* name, int kind, const wchar_t* clsid, Set general, Set inputs, Set outputs,
                      Set analogue) {
    DornModuleEntry e{name, kind, clsid ? G(clsid) : GUID_NULL, {}, {}, {}, {}};
    Fill(e.general, general);
    Fill(e.inputs, inputs);
    Fill(e.outputs, outputs);
    Fill(e.analogue, analogue);
    return e;
}

const std::vector<DornModuleEntry>& Table() {
    // The numbers are terminal numbers: an3618 is terminals 3 to 6 and 18, adv leaves out 16 and
    // 17, and ind has 1, 2, 5 and 6.
    static const Set all{{{1, 18}}}, none{{}}, six{{{1, 6}}}, an36{{{3, 6}}}, an3618{{{3, 6}, {18, 18}}},
        adv{{{1, 15}, {18, 18}}}, ind{{{1, 2}, {5, 6}}}, ind56{{{5, 6}}}, in8{{{1, 8}}}, out916{{{9, 16}}};
    // Each entry's position must equal its kind, because kDornController, kDornSlave and the lists
    // in Rules are used as positions. A new entry also needs kDornModuleCount raised, or the
    // searches stop before it.
    static const std::vector<DornModuleEntry> table{
        Entry(L"NULL", 0, nullptr, none, none, none, none),
        Entry(L"DORN_Basic", 1, L"{2592DD57-8BB0-4F63-8AA9-DE56BBE5BFD2}", all, all, all, an3618),
        Entry(L"DORN_Advanced", 2, L"{A525F69D-6956-478C-AA70-B62686883C63}", adv, adv, adv, an3618),
        Entry(L"DORN_Serial", 3, L"{19F6D368-CBCC-4872-83EE-91F7205D1F00}", all, all, all, an3618),
        Entry(L"DORN_Industrial", 4, L"{9071E71C-D233-4229-9C19-397742A55853}", ind, ind, ind, ind56),
        Entry(L"DORN_Bluetooth", 5, L"{EF1E7404-DC35-4655-8710-330E2FA55FD3}", six, six, six, an36),
        Entry(L"DORN_GPS", 6, L"{19049154-D1F1-49B1-BD26-2F0519F4010E}", six, six, six, an36),
        Entry(L"DORN_RFID", 7, L"{80E49123-77C6-4F91-A0BB-62B0949201A4}", six, six, six, an36),
        Entry(L"DORN_GSM", 8, L"{CBF4BD0A-73A8-47AC-9481-ADAD0036B047}", six, six, six, an36),
        Entry(L"DORN_ZigbeeC", 9, L"{C8D110EE-B04D-49A7-97E6-46F74E39D0B3}", six, six, six, an36),
        Entry(L"DORN_ZigbeeR", 10, L"{6C8F5D0C-29FB-4CE6-8874-82794950ED8B}", six, six, six, an36),
        Entry(L"DORN", 11, nullptr, none, in8, out916, in8),
        Entry(L"DORN_Slave", 12, L"{0D1A989B-1A3A-4E6B-9DE3-4FF48A85E45B}", none, in8, out916, in8),
    };
    return table;
}

struct ComponentRule {
    const wchar_t* clsid;
    std::vector<KT_DORN_MODULE> modules;
    int terminalKind;
};

// Rules copies these two lists on its first call, so that call must come after this file's globals
// are constructed, not from another file's static initialiser. Their order is the order in which
// the caller's list receives the modules.
const std::vector<KT_DORN_MODULE> kEveryModule{1, 2, 3, 4, 9, 10, 5, 6, 7, 8, 11, 12};
const std::vector<KT_DORN_MODULE> kWiredModules{1, 2, 3, 11, 12};

// The last number of a rule is a DornTerminalKind; 2 to 5 can be passed on to
// GetDornTerminalNames, which returns false for 1.
const std::vector<ComponentRule>& Rules() {
    static const std::vector<ComponentRule> rules{
        {L"{8B46D7CF-D806-4B05-BC77-B3566A50D081}", {1, 2, 3}, 2},
        {L"{5DDA4F65-BA85-4666-A876-A99433A516EC}", {2, 3}, 1},     // I2C master
        {L"{AFF48980-DADF-4E04-A7A0-0E5FA6869022}", {2, 3}, 1},     // SPI
        {L"{48305087-86D8-4E13-BC42-5054B3F7050F}", {2, 3, 4}, 1},  // RS232
        {L"{757ED40A-CC19-4DDD-B1A4-285CD3070152}", {7}, 1},        // RFID
        {L"{5D67BF83-79B7-4B0E-A96B-4C5BDD0A834D}", {9, 10}, 1},    // Zigbee
        {L"{335CA210-A949-48FB-B3B1-D73E94FE6923}", {5}, 1},        // Bluetooth
        {L"{0A2AD5DB-8646-4AC3-9528-4508A1BA2F36}", {4}, 1},        // TCP/IP
        {L"{9EA549DC-2EF6-4B3E-998B-3F197A5FA64B}", {4}, 1},        // web server
        {L"{7A1F8835-B3CF-4E99-B8DB-E327441D697A}", {3, 6}, 1},     // FAT16
        {L"{03AA44F8-2488-44D1-932D-ED15430B7E09}", {6}, 1},        // GPS
        {L"{B5DC212E-294B-47EB-B736-BC8A89DEB46C}", {8}, 1},        // GSM
        {L"{01B820A6-6506-477A-92F3-EC5031CE2883}", kEveryModule, 3},
        {L"{B5B0CEE6-7F58-498E-BF6B-BD848B1324E8}", kEveryModule, 4},   // LED
        {L"{6AF35A21-ED97-44F7-8910-A1F601059C72}", kEveryModule, 5},   // ADC
        {L"{8A6FBA0F-A3EF-43FB-A43D-978AF21CCA22}", kWiredModules, 1},  // PWM
        {L"{C50C854E-14F3-4467-B170-DB555662763B}", kWiredModules, 4},
        {L"{37244229-61EE-4726-8D2F-5AADF07C6B45}", kWiredModules, 4},  // servo
    };
    return rules;
}

// GUID_NULL is listed so that an empty class id is turned down before IsFree is reached.
const std::vector<GUID>& Refused() {
    static const std::vector<GUID> refused{
        G(L"{C6E03C10-615E-48B2-A9EE-BD70D8ECDE4D}"),
        G(L"{0E7DD3A9-DBCA-4729-B9DF-FDB96ECAC0A0}"),
        G(L"{01A98EFB-539A-45BE-A203-84B2B3927C3E}"),
        G(L"{21717ACD-3078-4169-8EF2-B924BB87C0AD}"),
        G(L"{8CF7A223-5803-4F70-98F4-7DA7FF4B9663}"),
        G(L"{EA4F4676-5170-4BAD-B2EE-F52184141DE1}"),
        G(L"{C4A26E6C-5D07-475C-B9BF-BF6846E6C1DC}"),
        G(L"{2F903385-CF7B-4B27-AD66-1629C82D1D10}"),
        G(L"{DFB31476-B0CB-40E5-B136-CA0882E14652}"),
        G(L"{6B754378-024B-4815-ABA3-8075956AF30A}"),
        G(L"{FA0E5B8A-2CED-473C-9819-697EA3572434}"),
        G(L"{9CE4DB2B-FB10-4465-AB2A-4E0784C0879E}"),
        G(L"{D947C0D9-EDF2-47C6-8BFF-9D52F417C8EC}"),
        G(L"{A95A838E-C4FA-49CD-864B-536245F7FA22}"),
        G(L"{17147AFE-49D5-48E6-B294-CE6D0A038C4E}"),
        G(L"{FBF949C1-248D-4EAD-BF0C-AB035A4B0239}"),
        G(L"{C5C06C56-C124-4A98-8839-F9F9F2B93F54}"),
        G(L"{D3FE3B91-7625-4539-BEDC-0B094F641C0D}"),
        GUID_NULL,
    };
    return refused;
}

bool IsFree(const GUID& clsid) {
    static const std::vector<GUID> free{
        G(L"{BF2A1856-674B-471F-90FD-01D6FE3CDB1C}"),
        G(L"{846A54C8-24C6-4F40-99B4-BA21DAF9C5DA}"),
        G(L"{5820B15A-7964-49DA-94EF-65F232B167F8}"),
    };
    for (const GUID& g : free)
        if (g == clsid) return true;
    // The module controls themselves (not the controller, whose class id is null).
    const int index = FindDornComponentIndex(clsid);
    return index >= 1 && index <= 12 && index != kDornController;
}

}  // namespace

const DornModuleEntry* DornModuleTable() {
    return Table().data();
}

int FindDornComponentIndex(const GUID& clsid) {
    const auto& table = Table();
    // Entry 0 has a null class id as well, so starting at 1 is what makes the null GUID find the
    // controller.
    for (int i = 1; i < kDornModuleCount; ++i)
        if (table[static_cast<size_t>(i)].clsid == clsid) return i;
    return -1;
}

int FindDornComponentByName(const std::wstring& name) {
    const auto& table = Table();
    // Entry 0 is left out because 0 already means not found, which is also the answer for the text
    // "NULL".
    for (int i = 1; i < kDornModuleCount; ++i)
        if (plat::EqualsNoCase(table[static_cast<size_t>(i)].name, name)) return i;
    return 0;
}

std::wstring GetDornModuleName(int index) {
    if (index < 0 || index >= kDornModuleCount) return std::wstring();
    return Table()[static_cast<size_t>(index)].name;
}

int GetDornModulesForComponent(const GUID& clsid, std::list<KT_DORN_MODULE>& modules, int* terminalKind) {
    bool matched = false;
    // The loop does not stop at a match, so a class id listed twice would get both module lists
    // and the later terminal kind.
    for (const ComponentRule& rule : Rules()) {
        if (G(rule.clsid) != clsid) continue;
        modules.insert(modules.end(), rule.modules.begin(), rule.modules.end());
        if (terminalKind) *terminalKind = rule.terminalKind;
        matched = true;
    }
    for (const GUID& g : Refused()) {
        if (g != clsid) continue;
        if (terminalKind) *terminalKind = kDornNoModule;
        return -1;
    }
    if (IsFree(clsid)) {
        if (terminalKind) *terminalKind = kDornNoModule;
        return 0;
    }
    // Counts the whole list, including what the caller had in it before: two old entries and a
    // rule with three modules return 5.
    return matched ? static_cast<int>(modules.size()) : -1;
}

bool GetDornTerminalNames(int moduleIndex, int terminalKind, std::list<std::wstring>& names) {
    if (terminalKind < kDornGeneral || terminalKind > kDornAnalogue) return false;
    // An index outside the table still returns true, with no names added; false is kept for a
    // wrong terminal kind.
    if (moduleIndex < 0 || moduleIndex >= kDornModuleCount) return true;
    const DornModuleEntry& entry = Table()[static_cast<size_t>(moduleIndex)];
    const int* set = terminalKind == kDornGeneral  ? entry.general
                     : terminalKind == kDornInput  ? entry.inputs
                     : terminalKind == kDornOutput ? entry.outputs
                                                   : entry.analogue;
    // These two modules name terminals by use: terminal 3 is I3 both as input and as analogue,
    // where other modules that offer it call it T3.
    const bool controller = moduleIndex == kDornController || moduleIndex == kDornSlave;
    for (int n = 1; n <= 18; ++n) {
        if (set[n - 1] == 0) continue;
        if (!controller || terminalKind == kDornGeneral) {
            names.push_back(plat::Format(L"T%d", n));
        } else if (terminalKind == kDornOutput) {
            static const wchar_t* const kLetters[4] = {L"A", L"B", L"C", L"D"};
            // Outputs start at terminal 9, hence the 8 taken off: 9 to 12 become Q1 to Q4, and 13
            // to 16 become A to D.
            names.push_back(n >= 13 && n <= 16 ? std::wstring(kLetters[n - 13]) : plat::Format(L"Q%d", n - 8));
        } else {
            names.push_back(plat::Format(L"I%d", n));
        }
    }
    return true;
}
