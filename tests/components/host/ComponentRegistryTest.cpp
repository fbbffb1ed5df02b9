// Registry look-ups of component classes against a temporary registry store.
#include <gtest/gtest.h>

#include "components/host/ComponentRegistry.h"
#include "components/host/IsolatedRegistry.h"
#include "platform/com/ComHolders.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "support/KTImage.h"
#include "support/LanguageText.h"

namespace {

// Checks how component classes are looked up in the registry: class names from ProgIDs, display
// names by language, server paths, toolbox pictures and the notice about warned classes. Each test
// first builds an IsolatedRegistry, then writes class values through SetClassValue, then calls the
// look-up and compares the result with a table row. The registry object must therefore exist
// before the first write and live until the last look-up. Most tables pair a normal entry with
// damaged or absent ones, since a failed look-up is expected to give a fallback or an empty
// result.
CLSID G(const wchar_t* text) {
    CLSID g{};
    EXPECT_TRUE(plat::GuidFromText(text, &g)) << text;
    return g;
}

const wchar_t* const kA = L"{AAAAAAAA-1111-2222-3333-444444444444}";
const wchar_t* const kB = L"{BBBBBBBB-1111-2222-3333-444444444444}";
const wchar_t* const kC = L"{CCCCCCCC-1111-2222-3333-444444444444}";

// Writes the unnamed default value of the class key, or of the key below it when sub is given. A
// failed ASSERT here leaves only this helper, and the calling test carries on.
void SetClassValue(const std::wstring& clsid, const std::wstring& sub, const std::wstring& value) {
    plat::RegKey key;
    ASSERT_EQ(key.Create(plat::HKEY_CLASSES_ROOT, L"CLSID\\" + clsid + (sub.empty() ? L"" : L"\\" + sub)),
              ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(L"", value), ERROR_SUCCESS);
}

}  // namespace

TEST(ComponentRegistryTest, ClassNamesFromProgIds) {
    IsolatedRegistry registry;
    SetClassValue(kA, L"ProgID", L"QV5_AVR_LED.LED.1");
    SetClassValue(kB, L"ProgID", L"NoDot");
    SetClassValue(kC, L"", L"a class without a ProgID");
    // A class without a ProgID and a class with no key at all must give the same answers. A ProgID
    // without a dot differs between the two functions: the class name is empty, while the notice
    // line shows the whole text.
    const struct {
        const wchar_t* clsid;
        const wchar_t* className;
        const wchar_t* line;
    } rows[] = {
        {kA, L"LED", L"\tLED\n"},
        {kB, L"", L"\tNoDot\n"},
        {kC, L"<unregistered>", L"\t\n"},
        {L"{DDDDDDDD-1111-2222-3333-444444444444}", L"<unregistered>", L"\t\n"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(GetComponentClassName(G(row.clsid)), row.className) << row.clsid;
        // Starting from "x" shows that the line is appended and that earlier text survives.
        std::wstring text = L"x";
        AppendComponentProgIdLine(text, G(row.clsid));
        EXPECT_EQ(text, std::wstring(L"x") + row.line) << row.clsid;
    }
    // The short name is what lies between the first dot and the next one or the end:
    // "Library.Class.1" gives "Class", and "A..B" gives an empty name because its dots touch.
    // Without a dot the whole text is kept.
    const std::pair<const wchar_t*, const wchar_t*> shorten[] = {
        {L"Library.Class.1", L"Class"}, {L"Library.Class", L"Class"}, {L"Whole", L"Whole"}, {L"A..B", L""}, {L"", L""}};
    for (auto [progId, shortName] : shorten) EXPECT_EQ(ShortenProgId(progId), shortName) << progId;
}

TEST(ComponentRegistryTest, DisplayNames) {
    const std::string longValue(300, 'x');
    // Class A has names in three languages, class B only a German one and class C no names key.
    // The ProgIDs set below supply the last fallback.
    IsolatedRegistry registry(std::string("[Software\\Vantrelco\\QuorVaneV5_AVR\\ComponentNames\\") + plat::ToUtf8(kA) +
                              "]\n\"ENGB\"=\"LED\"\n\"DEDE\"=\"Leuchtdiode\"\n\"FRFR\"=\"" + longValue +
                              "\"\n[Software\\Vantrelco\\QuorVaneV5_AVR\\ComponentNames\\" + plat::ToUtf8(kB) +
                              "]\n\"DEDE\"=\"nur deutsch\"\n");
    SetClassValue(kA, L"ProgID", L"Lib.Led");
    SetClassValue(kB, L"ProgID", L"Lib.Other.2");
    SetClassValue(kC, L"ProgID", L"Lib.Third");
    // The order tried is the asked language, then ENGB, then the class name from the ProgID. For
    // class B, ENGB is missing and the German name is not used in its place, so "Lib.Other.2"
    // gives "Other".
    const struct {
        const wchar_t* clsid;
        const wchar_t* language;
        const wchar_t* name;
    } rows[] = {
        {kA, L"dede", L"Leuchtdiode"},  // the code is upper-cased
        {kA, L"ESES", L"LED"},          // no such value: ENGB
        {kA, L"", L"LED"},
        {kA, L"FRFR", L"LED"},    // a value beyond the buffer counts as absent
        {kB, L"ENGB", L"Other"},  // neither: the class name
        {kB, L"DEDE", L"nur deutsch"},
        {kC, L"DEDE", L"Third"},  // no key at all
    };
    for (const auto& row : rows)
        EXPECT_EQ(GetComponentDisplayName(G(row.clsid), row.language), row.name) << row.clsid << row.language;
}

TEST(ComponentRegistryTest, ServerPaths) {
    IsolatedRegistry registry;
    // A null pointer means that the key is not written. The expected path drops the quotes and
    // everything from the comma on, but keeps blanks inside the path.
    const struct {
        const wchar_t* inproc32;
        const wchar_t* inproc;
        const wchar_t* path;
    } rows[] = {
        {L"\"/opt/my controls/QV5_AVR_LED.so\",extra, more", nullptr, L"/opt/my controls/QV5_AVR_LED.so"},
        {L"/opt/QV5_AVR_LED.so", nullptr, L"/opt/QV5_AVR_LED.so"},
        {L"/opt/a.so, 1", nullptr, L"/opt/a.so"},
        {nullptr, L"/opt/old.so", L"/opt/old.so"},
        {nullptr, nullptr, L""},
    };
    int n = 0;
    for (const auto& row : rows) {
        // Each row gets its own class id, the first ending in 000000000001, so a key written for
        // one row cannot answer for the next.
        const std::wstring clsid = plat::Format(L"{EEEEEEEE-0000-0000-0000-%012d}", ++n);
        SetClassValue(clsid, L"", L"class");
        if (row.inproc32) SetClassValue(clsid, L"InprocServer32", row.inproc32);
        if (row.inproc) SetClassValue(clsid, L"InprocServer", row.inproc);
        CLSID g{};
        ASSERT_TRUE(plat::GuidFromText(clsid, &g));
        EXPECT_EQ(GetComponentServerPath(g), row.path) << clsid;
    }
    EXPECT_EQ(GetComponentServerPath(G(L"{FFFFFFFF-0000-0000-0000-000000000000}")), L"");
}

TEST(ComponentRegistryTest, ToolboxBitmaps) {
    IsolatedRegistry registry;
    const auto folder = registry.Folder();
    // The server file is plain text, so a picture cannot come out of it as a library. It is
    // expected from the file beside it, whose name puts the id before the extension: id 7 gives
    // QV5_AVR_Fake.7.png.
    qvtest::WriteAll(folder / "QV5_AVR_Fake.so", std::string("not really a library"));
    KTImage picture;
    ASSERT_TRUE(picture.Create(24, 24));
    qvtest::WriteAll(folder / "QV5_AVR_Fake.7.png", picture.SavePng());
    const std::wstring server = plat::FromPath(folder / "QV5_AVR_Fake.so");
    // Both key names are accepted, with or without quotes around the path. A missing id, an empty
    // id, id 0, an id without a picture and a missing server each give no image.
    const struct {
        std::wstring entry;
        bool toolbox32;
        bool found;
    } rows[] = {
        {server + L", 7", true, true},  {L"\"" + server + L"\",7", false, true},  // the older entry, quoted
        {server, true, false},                                                    // no id
        {server + L", 0", true, false}, {server + L", 8", true, false},           // no such picture
        {server + L", ", true, false},  {plat::FromPath(folder / "Missing.so") + L", 7", true, false},
    };
    int n = 0;
    for (const auto& row : rows) {
        const std::wstring clsid = plat::Format(L"{EEEEEEEE-1111-0000-0000-%012d}", ++n);
        SetClassValue(clsid, row.toolbox32 ? L"ToolboxBitmap32" : L"ToolboxBitmap", row.entry);
        CLSID g{};
        ASSERT_TRUE(plat::GuidFromText(clsid, &g));
        const std::unique_ptr<KTImage> image = LoadComponentToolboxBitmap(g);
        EXPECT_EQ(image != nullptr, row.found) << row.entry;
        if (image) EXPECT_EQ(image->GetWidth(), 24);
    }
}

TEST(ComponentRegistryTest, WarnedClassesAndTheirNotice) {
    IsolatedRegistry registry;
    // The loader makes text 434 read as "text 434", so the expected notice does not depend on real
    // language texts. It is taken out again below so that it does not serve later tests.
    SetNumberedTextLoader([](std::uint32_t n) { return L"text " + std::to_wstring(n); });
    SetClassValue(L"{B5B0CEE6-7F58-498E-BF6B-BD848B1324E8}", L"ProgID", L"QV5_AVR_LED.LED.1");
    SetClassValue(L"{8A6FBA0F-A3EF-43FB-A43D-978AF21CCA22}", L"ProgID", L"QV5_AVR_PWM.PWM");
    // The notice has a heading, a blank line and ten class lines in a fixed order. Only the first
    // and last class have a ProgID here, so the eight between them add a tab and a line end each.
    std::wstring want = L"text 434\n\n\tLED\n";
    for (int i = 0; i < 8; ++i) want += L"\t\n";
    want += L"\tPWM\n";
    EXPECT_EQ(BuildWarnedComponentsNotice(), want);
    SetNumberedTextLoader(nullptr);

    EXPECT_TRUE(IsWarnedComponentClsid(G(L"{6AF35A21-ED97-44F7-8910-A1F601059C72}")));
    // The id is written in lower case to show that the letter case of the text does not matter.
    EXPECT_TRUE(IsWarnedComponentClsid(G(L"{01b820a6-6506-477a-92f3-ec5031ce2883}")));
    EXPECT_FALSE(IsWarnedComponentClsid(G(L"{17147AFE-49D5-48E6-B294-CE6D0A038C4E}")));
    EXPECT_FALSE(IsWarnedComponentClsid(GUID_NULL));
}
