/*
 * Translates a stored class id into the id of the control to create, by looking it up in a table
 * of rules. BuildRules fills the table once, on first use, and MigrateComponentClsid hands it to
 * MigrateWithRules. A match replaces the id with the rule's result, which is null for a component
 * to be dropped, and can add a line to the load report. IsStatelessSevenSegmentClsid reads two
 * rows of the same table by index, so the order of the rows matters beyond the search.
 */
#include "components/host/ComponentClassMigration.h"

#include "platform/com/ComHolders.h"
#include "support/LanguageText.h"

namespace {

CLSID G(const wchar_t* text) {
    CLSID g{};
    plat::GuidFromText(text, &g);
    return g;
}

// List numbers count from 1 while entries counts from 0, so list 10 is entries[9]. Rule(5, 12, id)
// therefore puts the id at entries[9] and leaves the other eleven entries null. A null result
// pointer becomes GUID_NULL and adds no entry.
ComponentMigrationRule Rule(int first, int last, const wchar_t* result, int text = 0) {
    ComponentMigrationRule rule{first, last, {}, result ? G(result) : GUID_NULL, text};
    // The current set (list 10) holds each current component's own id.
    if (result && first <= 10 && last >= 10) rule.entries[9] = rule.result;
    return rule;
}

// The entries of the earlier releases' lists are not known here beyond those below; the
// lists keep their layout with null placeholders, and null entries never match.
std::vector<ComponentMigrationRule> BuildRules() {
    // Rows are addressed by position: rules[2] and rules[3] must stay the two seven-segment
    // displays, both for the assignments below and for IsStatelessSevenSegmentClsid. A row
    // inserted above them shifts both, so new rows belong after them.
    std::vector<ComponentMigrationRule> rules{
        Rule(1, 9, nullptr),
        Rule(1, 9, nullptr),
        Rule(1, 12, L"{01A98EFB-539A-45BE-A203-84B2B3927C3E}"),  // 7seg
        Rule(1, 12, L"{21717ACD-3078-4169-8EF2-B924BB87C0AD}"),  // 7seg4
        Rule(1, 12, L"{6AF35A21-ED97-44F7-8910-A1F601059C72}"),  // ADC
        Rule(1, 12, L"{335CA210-A949-48FB-B3B1-D73E94FE6923}"),  // Bluetooth
        Rule(1, 12, L"{0E7DD3A9-DBCA-4729-B9DF-FDB96ECAC0A0}"),  // CAN
        Rule(1, 12, L"{C6E03C10-615E-48B2-A9EE-BD70D8ECDE4D}"),  // CAN2
        Rule(1, 12, L"{846A54C8-24C6-4F40-99B4-BA21DAF9C5DA}"),  // Custom
        Rule(1, 12, L"{BF2A1856-674B-471F-90FD-01D6FE3CDB1C}"),  // Custom2
        Rule(1, 12, L"{5820B15A-7964-49DA-94EF-65F232B167F8}"),  // EEPROM
        Rule(1, 12, L"{A95A838E-C4FA-49CD-864B-536245F7FA22}"),  // gLCD
        Rule(1, 12, L"{5DDA4F65-BA85-4666-A876-A99433A516EC}"),  // I2C master
        Rule(1, 12, L"{FA0E5B8A-2CED-473C-9819-697EA3572434}"),  // IrDA
        Rule(1, 12, L"{8B46D7CF-D806-4B05-BC77-B3566A50D081}"),
        Rule(1, 12, L"{FBF949C1-248D-4EAD-BF0C-AB035A4B0239}"),  // LCD display
        Rule(1, 12, L"{8CF7A223-5803-4F70-98F4-7DA7FF4B9663}"),  // LED array
        Rule(1, 12, L"{EA4F4676-5170-4BAD-B2EE-F52184141DE1}"),  // LIN master
        Rule(1, 12, L"{C4A26E6C-5D07-475C-B9BF-BF6846E6C1DC}"),  // LIN slave
        Rule(1, 12, L"{8A6FBA0F-A3EF-43FB-A43D-978AF21CCA22}"),  // PWM
        Rule(1, 12, L"{757ED40A-CC19-4DDD-B1A4-285CD3070152}"),  // RFID
        Rule(1, 12, L"{48305087-86D8-4E13-BC42-5054B3F7050F}"),  // RS232
        Rule(1, 12, L"{AFF48980-DADF-4E04-A7A0-0E5FA6869022}"),  // SPI
        Rule(1, 12, L"{2F903385-CF7B-4B27-AD66-1629C82D1D10}"),
        Rule(1, 12, L"{0A2AD5DB-8646-4AC3-9528-4508A1BA2F36}"),  // TCP/IP
        Rule(1, 12, nullptr),
        Rule(1, 12, nullptr),
        Rule(1, 12, nullptr),
        Rule(1, 12, L"{9EA549DC-2EF6-4B3E-998B-3F197A5FA64B}"),  // web server
        Rule(1, 12, L"{5D67BF83-79B7-4B0E-A96B-4C5BDD0A834D}"),  // Zigbee
        Rule(1, 4, nullptr, 618),
        Rule(1, 4, nullptr, 619),
        Rule(1, 4, nullptr, 620),
        Rule(1, 4, nullptr, 621),
        Rule(5, 12, L"{7A1F8835-B3CF-4E99-B8DB-E327441D697A}"),  // FAT16
        Rule(5, 12, L"{03AA44F8-2488-44D1-932D-ED15430B7E09}"),  // GPS
        Rule(5, 12, L"{B5B0CEE6-7F58-498E-BF6B-BD848B1324E8}"),  // LED
        Rule(5, 12, L"{6B754378-024B-4815-ABA3-8075956AF30A}"),  // MIDI
        Rule(5, 12, L"{D947C0D9-EDF2-47C6-8BFF-9D52F417C8EC}"),  // one-wire
        Rule(5, 12, L"{37244229-61EE-4726-8D2F-5AADF07C6B45}"),  // servo
        Rule(5, 12, L"{DFB31476-B0CB-40E5-B136-CA0882E14652}"),  // speech
        Rule(5, 12, L"{C50C854E-14F3-4467-B170-DB555662763B}"),
        Rule(5, 12, L"{01B820A6-6506-477A-92F3-EC5031CE2883}"),
        Rule(5, 12, L"{C5C06C56-C124-4A98-8839-F9F9F2B93F54}"),  // RF
        Rule(5, 12, L"{D3FE3B91-7625-4539-BEDC-0B094F641C0D}"),  // RC5
        Rule(5, 12, L"{9CE4DB2B-FB10-4465-AB2A-4E0784C0879E}"),  // accelerometer
        Rule(5, 12, L"{B5DC212E-294B-47EB-B736-BC8A89DEB46C}"),  // GSM
        Rule(5, 12, L"{17147AFE-49D5-48E6-B294-CE6D0A038C4E}"),  // WLAN
    };
    // The seven-segment displays of the first three releases.
    rules[2].entries[0] = G(L"{C5A410B9-AFEA-4F62-B6D1-78B244980168}");
    rules[2].entries[1] = G(L"{AAF4A11C-F749-4634-8490-AC8480542800}");
    rules[2].entries[2] = G(L"{CFB857C1-E504-4E3E-A9DE-E2FD6B39C2A7}");
    // The four-digit row gets its own old ids in the same three lists, so each display moves to
    // its own successor.
    rules[3].entries[0] = G(L"{777DE3D5-A662-4399-9ECE-33F0E253FB95}");
    rules[3].entries[1] = G(L"{1A1159DD-CECE-4111-B4FB-0D1A6AA820D7}");
    rules[3].entries[2] = G(L"{FFFEB924-1FBF-4BA0-BCA5-32F599426C91}");
    return rules;
}

}  // namespace

const std::vector<ComponentMigrationRule>& ComponentMigrationRules() {
    // Built at the first call and kept until the program ends, so callers may hold the reference.
    // The initialisation of a local static is also guarded against two threads entering at once.
    static const std::vector<ComponentMigrationRule> rules = BuildRules();
    return rules;
}

// Goes through the whole table without stopping at the first match. Each rule is compared with the
// stored id and not with the result so far, so replacements do not chain; if several rules match,
// the last one sets the result and each may report its text.
CLSID MigrateWithRules(const std::vector<ComponentMigrationRule>& rules, const CLSID& stored,
                       const ComponentLoadReport& report) {
    // A null id names no component: the placeholders of the lists must not turn it into one.
    if (stored == GUID_NULL) return GUID_NULL;
    // An id that no rule lists comes back unchanged, which lets components unknown to the table
    // load as they are.
    CLSID result = stored;
    for (const ComponentMigrationRule& rule : rules) {
        bool match = false;
        // The bound of 12 protects the entries array from a rule whose lastList is too large. A
        // rule for lists 5 to 12 starts at entries[4] and ends at entries[11]; the first hit ends
        // the search within the rule.
        for (int list = rule.firstList; list <= rule.lastList && list <= 12 && !match; ++list) {
            const CLSID& entry = rule.entries[list - 1];
            match = entry != GUID_NULL && entry == stored;
        }
        if (!match) continue;
        // For a current component this assigns the id it already has: the 7seg id matches its own
        // entry in list 10. An id from list 1 of that row is replaced by the same result.
        result = rule.result;
        // An empty report function tests false, so callers that want no report lines can leave it
        // out.
        if (rule.reportText && report) report(LoadNumberedText(static_cast<std::uint32_t>(rule.reportText)));
    }
    return result;
}

CLSID MigrateComponentClsid(const CLSID& stored, const ComponentLoadReport& report) {
    return MigrateWithRules(ComponentMigrationRules(), stored, report);
}

// Ask this with the id as it was stored, before migration. The migrated id sits in list 10, which
// is not searched here, so it would give false.
bool IsStatelessSevenSegmentClsid(const CLSID& stored) {
    if (stored == GUID_NULL) return false;
    const auto& rules = ComponentMigrationRules();
    // Rows 2 and 3 are the seven-segment rules, and indexes 0 to 2 are lists 1 to 3, the ones
    // BuildRules fills with early ids.
    for (int rule = 2; rule <= 3; ++rule)
        for (int list = 0; list < 3; ++list)
            if (rules[static_cast<size_t>(rule)].entries[list] == stored) return true;
    return false;
}
