/*
 * Checks a registry kept in text files from two sides: through RegKey handles, which read and
 * write the file behind a root key, and through the reg functions, which parse text into a tree of
 * keys and format that tree back to text. The fixture steers the handles to their files with two
 * environment variables, which are state of the whole process, so these tests cannot share a
 * process with code that reads those variables at the same time. Tests of handles usually write
 * with one handle, then look with another, or at the raw file, to show that the data went through
 * the file. Tests of the parser need no file and compare trees or formatted text.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "common/Unprivileged.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

using namespace plat;

namespace {

std::vector<BYTE> Bytes(std::initializer_list<int> list) {
    std::vector<BYTE> out;
    for (int b : list) out.push_back(static_cast<BYTE>(b));
    return out;
}

// Gives the stored form of a string value: its UTF-16 little-endian bytes, then one zero unit,
// which is two zero bytes. Sz(L"") is therefore {0, 0} and not an empty vector, a difference the
// round-trip cases depend on.
std::vector<BYTE> Sz(std::wstring_view text) {
    std::vector<BYTE> b = ToUtf16LEBytes(text);
    b.push_back(0);
    b.push_back(0);
    return b;
}

// Points the settings folder at a fresh folder and the machine root at the test fixture.
class RegistryTest : public ::testing::Test {
protected:
    // The old values are read before they are overwritten, so that TearDown can put them back. The
    // folder is new for each test, so there is no user.reg in it at the start.
    void SetUp() override {
        m_savedSettings = GetEnv(L"QV_SETTINGS_DIR");
        m_savedMachine = GetEnv(L"QV_MACHINE_REGISTRY");
        SetEnv(L"QV_SETTINGS_DIR", FromPath(m_dir.path()));
        SetEnv(L"QV_MACHINE_REGISTRY", FromPath(MachineFixture()));
    }
    void TearDown() override {
        Restore(L"QV_SETTINGS_DIR", m_savedSettings);
        Restore(L"QV_MACHINE_REGISTRY", m_savedMachine);
    }
    // An empty optional means the variable did not exist, so it is removed again rather than set
    // to an empty string. The two states stay distinct for whatever runs later in the process.
    static void Restore(const std::wstring& name, const std::optional<std::wstring>& value) {
        if (value)
            SetEnv(name, *value);
        else
            UnsetEnv(name);
    }
    // This is a file of the source tree, not a copy, so a test that managed to write to the
    // machine root would change the sources.
    static std::filesystem::path MachineFixture() {
        return qvtest::SourceDir() / "tests/platform/RegistryTestMachine.reg";
    }
    std::filesystem::path UserFile() const { return m_dir / "user.reg"; }

    // A member, so the folder is there before SetUp asks for its path and stays until the fixture
    // object is destroyed after TearDown.
    qvtest::TempDir m_dir;
    std::optional<std::wstring> m_savedSettings, m_savedMachine;
};

struct StoredValue {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
};

// Supplies values of many types together with awkward names and data. The order matters, since the
// round-trip test expects value i at enumeration index i, and so do the names, which must differ
// by more than case. A second entry called "dword" would overwrite "Dword" and shift the indexes
// after it.
std::vector<StoredValue> RoundTripCases() {
    std::vector<BYTE> all(256);
    // Holds each byte value from 0 to 255 once, so that a byte the text form cannot carry shows up
    // as a mismatch.
    for (int i = 0; i < 256; ++i) all[i] = static_cast<BYTE>(i);
    return {
        {L"FontFace", REG_SZ, Sz(L"MS Sans Serif")},
        {L"", REG_SZ, Sz(L"the default value")},
        {L"q\"uote\\ [x] %41 =@ ;\n\t\x01\x7f", REG_SZ,
         Sz(L"tab\there \"quoted\" C:\\path\\ caf\u00e9 \U0001D11E \x01\x7f\r\n end")},
        {L"Empty", REG_SZ, Sz(L"")},
        {L"Expand", REG_EXPAND_SZ, Sz(L"%PATH%;$HOME")},
        {L"Multi", REG_MULTI_SZ, Bytes({'o', 0, 'n', 0, 'e', 0, 0, 0, 't', 0, 'w', 0, 'o', 0, 0, 0, 0, 0})},
        {L"EmptyMulti", REG_MULTI_SZ, Bytes({0, 0})},
        {L"Dword", REG_DWORD, Bytes({0xEF, 0xBE, 0xAD, 0xDE})},
        {L"Qword", REG_QWORD, Bytes({0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01})},
        {L"AllBytes", REG_BINARY, all},
        {L"NoBytes", REG_BINARY, {}},
        {L"None", REG_NONE, Bytes({1, 2})},
        {L"NoneEmpty", REG_NONE, {}},
        {L"BigEndian", REG_DWORD_BIG_ENDIAN, Bytes({0, 0, 0, 42})},
        {L"OddType", 0x12345678, Bytes({9})},
        // Bytes no string form reproduces: they are kept as they are.
        {L"NoTerminator", REG_SZ, Bytes({'a', 0, 'b', 0})},
        {L"OddSize", REG_SZ, Bytes({'a', 0, 0})},
        {L"InnerZero", REG_SZ, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0})},
        {L"LoneSurrogate", REG_SZ, Bytes({0x00, 0xD8, 0, 0})},
        {L"MultiWithEmpty", REG_MULTI_SZ, Bytes({'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0, 0})},
        {L"NoBytesMulti", REG_MULTI_SZ, {}},
        {L"ShortDword", REG_DWORD, Bytes({1, 2, 3})},
        {L"LongDword", REG_DWORD, Bytes({1, 0, 0, 0, 0, 0, 0, 0})},
    };
}

}  // namespace

// Writes the cases with one handle, reads them back with another, then looks at the text itself.
// The key name has brackets, a percent sign, a control character and a non-ASCII letter, so key
// lines need escaping as much as value lines do.
TEST_F(RegistryTest, ValuesOfEveryTypeRoundTripThroughTheFile) {
    const auto cases = RoundTripCases();
    const std::wstring oddKey = L"Odd[]%\x01 Name \u00e9";
    {
        // The writing handle ends with this block, so the reads below cannot lean on anything it
        // held.
        RegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Vantrelco\\" + oddKey), ERROR_SUCCESS);
        for (const auto& c : cases)
            ASSERT_EQ(key.SetValue(c.name, c.type, c.data.data(), static_cast<DWORD>(c.data.size())), ERROR_SUCCESS)
                << ToUtf8(c.name);
    }
    // Every operation reads the file again, so this reads what was written to it.
    RegKey vantrelco;
    ASSERT_EQ(vantrelco.Open(HKEY_CURRENT_USER, L"Software\\Vantrelco"), ERROR_SUCCESS);
    std::wstring name;
    ASSERT_EQ(vantrelco.EnumKey(0, name), ERROR_SUCCESS);
    EXPECT_EQ(name, oddKey);

    RegKey key;
    ASSERT_EQ(key.Open(vantrelco, oddKey), ERROR_SUCCESS);
    // Looks each value up by name and by index. The index check shows that the file keeps the
    // order in which the values were set.
    for (DWORD i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(ToUtf8(cases[i].name));
        DWORD type = 0;
        std::vector<BYTE> data;
        ASSERT_EQ(key.QueryValue(cases[i].name, type, data), ERROR_SUCCESS);
        EXPECT_EQ(type, cases[i].type);
        EXPECT_EQ(data, cases[i].data);
        ASSERT_EQ(key.EnumValue(i, name), ERROR_SUCCESS);
        EXPECT_EQ(name, cases[i].name);
    }

    // The text form is stable: reading and writing it again changes nothing.
    const auto bytes = qvtest::ReadAll(UserFile());
    const std::string text(bytes.begin(), bytes.end());
    // Compares whole texts, so a change of order, spacing or escaping between two writes also
    // fails here, not just a lost value.
    EXPECT_EQ(reg::FormatText(*reg::ParseText(text)), text);
    // Clean values take their readable forms.
    EXPECT_NE(text.find("\"FontFace\"=\"MS Sans Serif\"\n"), std::string::npos);
    // The stored bytes EF BE AD DE are little-endian, so the number reads as deadbeef.
    EXPECT_NE(text.find("\"Dword\"=dword:deadbeef\n"), std::string::npos);
    // The data is "one", zero, "two", zero, and a last zero that ends the list. The quoted form
    // leaves out all these terminators, so the parser has to add them again.
    EXPECT_NE(text.find("\"Multi\"=multi:\"one\",\"two\"\n"), std::string::npos);
    // The data is "ab" without a terminator. A quoted "ab" would read back with one, so the bytes
    // are written out in hex, with the type number in parentheses: 1 is REG_SZ.
    EXPECT_NE(text.find("\"NoTerminator\"=hex(1):61,00,62,00\n"), std::string::npos);
}

// Sets one value through each typed setter and reads it back with the matching getter, then checks
// which error a getter gives when type, size, name or handle does not fit.
TEST_F(RegistryTest, TypedHelpersAndStringSizes) {
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Test"), ERROR_SUCCESS);
    // A string's stored size counts its UTF-16 units and the terminator.
    ASSERT_EQ(key.SetStringValue(L"Clef", L"A\U0001D11E"), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // With no buffer the call only reports type and size, which lets a caller ask first how much
    // room it needs.
    ASSERT_EQ(key.QueryValue(L"Clef", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // "A" is one unit and U+1D11E is a surrogate pair of two, so three units and the terminator
    // make 8 bytes. Counting wchar_t elements would give a smaller number where wchar_t has 32
    // bits.
    EXPECT_EQ(size, (3u + 1u) * 2u);

    ASSERT_EQ(key.SetDWORDValue(L"Number", 0xFFFFFFFE), ERROR_SUCCESS);
    ASSERT_EQ(key.SetQWORDValue(L"Big", 0x100000000ull), ERROR_SUCCESS);
    ASSERT_EQ(key.SetMultiStringValue(L"List", {L"one", L"two words"}), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(L"Path", L"$HOME/bin", REG_EXPAND_SZ), ERROR_SUCCESS);
    const BYTE raw[] = {1, 2, 3};
    ASSERT_EQ(key.SetBinaryValue(L"Raw", raw, 3), ERROR_SUCCESS);

    std::wstring text;
    DWORD number = 0;
    ULONGLONG big = 0;
    std::vector<std::wstring> list;
    std::vector<BYTE> bin;
    EXPECT_EQ(key.QueryStringValue(L"Clef", text), ERROR_SUCCESS);
    EXPECT_EQ(text, L"A\U0001D11E");
    EXPECT_EQ(key.QueryStringValue(L"Path", text), ERROR_SUCCESS);
    // The getter returns the text of a REG_EXPAND_SZ value as stored, with $HOME not expanded.
    EXPECT_EQ(text, L"$HOME/bin");
    EXPECT_EQ(key.QueryDWORDValue(L"Number", number), ERROR_SUCCESS);
    EXPECT_EQ(number, 0xFFFFFFFEu);
    EXPECT_EQ(key.QueryQWORDValue(L"Big", big), ERROR_SUCCESS);
    EXPECT_EQ(big, 0x100000000ull);
    EXPECT_EQ(key.QueryMultiStringValue(L"List", list), ERROR_SUCCESS);
    EXPECT_EQ(list, (std::vector<std::wstring>{L"one", L"two words"}));
    EXPECT_EQ(key.QueryBinaryValue(L"Raw", bin), ERROR_SUCCESS);
    EXPECT_EQ(bin, Bytes({1, 2, 3}));

    // Typed reads of another type, of a missing value, of a closed key.
    EXPECT_EQ(key.QueryStringValue(L"Number", text), ERROR_INVALID_DATA);
    EXPECT_EQ(key.QueryDWORDValue(L"Clef", number), ERROR_INVALID_DATA);
    EXPECT_EQ(key.QueryDWORDValue(L"Missing", number), ERROR_FILE_NOT_FOUND);
    const BYTE eight[8] = {1};
    // SetValue takes eight bytes under the type REG_DWORD without complaint. The mismatch shows
    // only on reading: the type fits, but eight bytes do not go into a four-byte number, hence
    // ERROR_MORE_DATA.
    ASSERT_EQ(key.SetValue(L"Wide", REG_DWORD, eight, 8), ERROR_SUCCESS);
    EXPECT_EQ(key.QueryDWORDValue(L"Wide", number), ERROR_MORE_DATA);
    RegKey closed;
    EXPECT_EQ(closed.QueryDWORDValue(L"Number", number), ERROR_INVALID_HANDLE);
    EXPECT_EQ(closed.SetDWORDValue(L"Number", 1), ERROR_INVALID_HANDLE);
}

// Tests both sides of a size limit, with strings of 127 and 128 characters. Stored, they take (127
// + 1) * 2 = 256 and (128 + 1) * 2 = 258 bytes.
TEST_F(RegistryTest, CallerBuffersAreLimitedAsOnThePlatform) {
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Vantrelco\\QLPv3\\Config"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(L"OPTION0", std::wstring(127, L'x')), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(L"OPTION1", std::wstring(128, L'y')), ERROR_SUCCESS);

    // A 256-byte buffer holds 127 characters and the terminator.
    BYTE buffer[256];
    DWORD type = 0, size = sizeof buffer;
    EXPECT_EQ(key.QueryValue(L"OPTION0", &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 256u);
    // Byte 254 is the low half of the last unit, so this shows that the terminator arrived and the
    // buffer is filled to its end.
    EXPECT_EQ(buffer[254], 0);
    // size carries the capacity in and the stored length out, so it is set again before the next
    // call.
    size = sizeof buffer;
    EXPECT_EQ(key.QueryValue(L"OPTION1", &type, buffer, &size), ERROR_MORE_DATA);
    // On ERROR_MORE_DATA size holds what the value needs, not what was copied, so a caller can
    // allocate that much and try again.
    EXPECT_EQ(size, 258u);
    // A buffer without a size is refused, since the call could not know where to stop writing.
    EXPECT_EQ(key.QueryValue(L"OPTION1", &type, buffer, nullptr), ERROR_INVALID_PARAMETER);

    // The same limit through the text form, counted in characters of a buffer.
    std::wstring text;
    // The limit includes the terminator: 127 + 1 fits into 128, 128 + 1 does not. Without a limit,
    // as in the last call, the longer string is returned whole.
    EXPECT_EQ(key.QueryStringValue(L"OPTION0", text, 128), ERROR_SUCCESS);
    EXPECT_EQ(text.size(), 127u);
    EXPECT_EQ(key.QueryStringValue(L"OPTION1", text, 128), ERROR_MORE_DATA);
    EXPECT_EQ(key.QueryStringValue(L"OPTION1", text), ERROR_SUCCESS);
    EXPECT_EQ(text.size(), 128u);
}

// Uses two handles to one key, opened under different spellings, and lets each update values that
// the other created.
TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
    RegKey a, b;
    DWORD disposition = 0;
    ASSERT_EQ(a.Create(HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorVaneV5\\Info", KEY_ALL_ACCESS, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // Differs from the first path only in case, so it must report an existing key. A second branch
    // in the tree would report a new one.
    ASSERT_EQ(b.Create(HKEY_CURRENT_USER, L"SOFTWARE\\vantrelco\\QuorvaneV5\\INFO", KEY_ALL_ACCESS, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    ASSERT_EQ(a.SetDWORDValue(L"ToQuorVane", 0), ERROR_SUCCESS);
    ASSERT_EQ(b.SetDWORDValue(L"toquorvane", 1), ERROR_SUCCESS);
    // The same check for a letter outside ASCII: folding case for A to Z alone would leave two
    // values here.
    ASSERT_EQ(b.SetStringValue(L"\u00c4rger", L"first"), ERROR_SUCCESS);
    ASSERT_EQ(a.SetStringValue(L"\u00e4RGER", L"second"), ERROR_SUCCESS);

    DWORD values = 0, number = 0;
    ASSERT_EQ(a.QueryInfoKey(nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    // Four writes made two values, since the second write of each pair changed the data of the
    // first and left its name alone.
    EXPECT_EQ(values, 2u);
    std::wstring name, text;
    ASSERT_EQ(a.EnumValue(0, name), ERROR_SUCCESS);
    EXPECT_EQ(name, L"ToQuorVane");
    ASSERT_EQ(a.EnumValue(1, name), ERROR_SUCCESS);
    EXPECT_EQ(name, L"\u00c4rger");
    EXPECT_EQ(a.QueryDWORDValue(L"TOQUORVANE", number), ERROR_SUCCESS);
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(b.QueryStringValue(L"\u00e4rger", text), ERROR_SUCCESS);
    EXPECT_EQ(text, L"second");

    RegKey vantrelco;
    ASSERT_EQ(vantrelco.Open(HKEY_CURRENT_USER, L"software\\VANTRELCO"), ERROR_SUCCESS);
    ASSERT_EQ(vantrelco.EnumKey(0, name), ERROR_SUCCESS);
    EXPECT_EQ(name, L"QuorVaneV5");
    EXPECT_EQ(vantrelco.EnumKey(1, name), ERROR_NO_MORE_ITEMS);
}

// Deletes, adds and updates entries, then checks the order of what is left, and after that how
// long a name may be for a given buffer.
TEST_F(RegistryTest, EnumerationFollowsInsertionOrderAndNameLimits) {
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, L"CLSID"), ERROR_SUCCESS);
    for (const wchar_t* sub : {L"Zeta", L"alpha", L"Mid"}) {
        RegKey child;
        ASSERT_EQ(child.Create(key, sub), ERROR_SUCCESS);
    }
    for (const wchar_t* v : {L"z", L"A", L"m"}) ASSERT_EQ(key.SetDWORDValue(v, 1), ERROR_SUCCESS);
    // Removing the middle key leaves Zeta and Mid in their order. The later beta goes to the end
    // and not into the gap.
    ASSERT_EQ(key.DeleteSubKey(L"alpha"), ERROR_SUCCESS);
    RegKey beta;
    ASSERT_EQ(beta.Create(key, L"beta"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue(L"z", 2), ERROR_SUCCESS);  // an update keeps its place

    std::vector<std::wstring> keys, values;
    std::wstring name;
    for (DWORD i = 0; key.EnumKey(i, name) == ERROR_SUCCESS; ++i) keys.push_back(name);
    DWORD type = 0;
    std::vector<BYTE> data;
    for (DWORD i = 0; key.EnumValue(i, name, &type, &data) == ERROR_SUCCESS; ++i) values.push_back(name);
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"Zeta", L"Mid", L"beta"}));
    EXPECT_EQ(values, (std::vector<std::wstring>{L"z", L"A", L"m"}));
    EXPECT_EQ(key.EnumValue(3, name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(key.EnumValue(0, name, &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    // The update of z to 2 changed its data at index 0, where it was first inserted.
    EXPECT_EQ(data, Bytes({2, 0, 0, 0}));

    // A name must fit the caller's buffer with its terminator; limits count UTF-16 units.
    const std::wstring fits(259, L'n');
    // Has as many characters as the name above, but the last one takes two UTF-16 units. That
    // makes 260 units, or 261 with the terminator, one too many for a buffer of 260, while the
    // other name needs exactly 259 + 1 = 260.
    const std::wstring tooLong = std::wstring(258, L'n') + L"\U0001D11E";
    RegKey names;
    ASSERT_EQ(names.Create(HKEY_CURRENT_USER, L"Names"), ERROR_SUCCESS);
    ASSERT_EQ(names.SetDWORDValue(fits, 1), ERROR_SUCCESS);
    ASSERT_EQ(names.SetDWORDValue(tooLong, 2), ERROR_SUCCESS);
    EXPECT_EQ(names.EnumValue(0, name, nullptr, nullptr, 260), ERROR_SUCCESS);
    EXPECT_EQ(name, fits);
    EXPECT_EQ(names.EnumValue(1, name, nullptr, nullptr, 260), ERROR_MORE_DATA);
    EXPECT_EQ(names.EnumValue(1, name), ERROR_SUCCESS);
    RegKey sub;
    ASSERT_EQ(sub.Create(names, std::wstring(256, L'k')), ERROR_SUCCESS);
    // The name has 256 units and needs 257 with its terminator. The default limit of EnumKey is
    // lower than that, so the call succeeds only with the explicit 257.
    EXPECT_EQ(names.EnumKey(0, name), ERROR_MORE_DATA);
    EXPECT_EQ(names.EnumKey(0, name, 257), ERROR_SUCCESS);

    DWORD subKeys = 0, maxKey = 0, count = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(names.QueryInfoKey(&subKeys, &maxKey, &count, &maxName, &maxData), ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 1u);
    // The longest lengths are reported without the terminator: 256 for the key and 258 + 2 = 260
    // for the value name. A caller has to add one for its buffer. The longest data is a DWORD, 4
    // bytes.
    EXPECT_EQ(maxKey, 256u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(maxName, 260u);
    EXPECT_EQ(maxData, 4u);
}

// Sets up one nested branch and one leaf, and keeps a handle open inside the branch while the
// branch is deleted from above.
TEST_F(RegistryTest, DeletingKeysAndValues) {
    {
        RegKey c;
        ASSERT_EQ(c.Create(HKEY_CURRENT_USER, L"Software\\A\\B\\C"), ERROR_SUCCESS);
        ASSERT_EQ(c.SetStringValue(L"v", L"deep"), ERROR_SUCCESS);
        RegKey sibling;
        ASSERT_EQ(sibling.Create(HKEY_CURRENT_USER, L"Software\\Keep"), ERROR_SUCCESS);
        ASSERT_EQ(sibling.SetDWORDValue(L"k", 7), ERROR_SUCCESS);
    }
    RegKey software, b;
    ASSERT_EQ(software.Open(HKEY_CURRENT_USER, L"Software", KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(b.Open(HKEY_CURRENT_USER, L"Software\\A\\B", KEY_ALL_ACCESS), ERROR_SUCCESS);

    // DeleteSubKey takes only leaves, so the refused call must leave A and everything below it in
    // place. The handle b and the recursive delete below need them.
    EXPECT_EQ(software.DeleteSubKey(L"A"), ERROR_ACCESS_DENIED);  // it has subkeys
    EXPECT_EQ(software.DeleteSubKey(L"Missing"), ERROR_FILE_NOT_FOUND);
    // An empty name would mean the key itself, and deleting that through its own handle is refused
    // as a bad parameter, not reported as missing.
    EXPECT_EQ(software.DeleteSubKey(L""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(b.DeleteValue(L"Missing"), ERROR_FILE_NOT_FOUND);
    // Removes A with B and C below it, found under the other case.
    EXPECT_EQ(software.RecurseDeleteKey(L"a"), ERROR_SUCCESS);

    RegKey probe;
    EXPECT_EQ(probe.Open(HKEY_CURRENT_USER, L"Software\\A"), ERROR_FILE_NOT_FOUND);
    // A handle to a key that is gone says so, and creates nothing below it.
    std::wstring text;
    // b was opened before the delete and is still an open handle. Its error differs from
    // ERROR_FILE_NOT_FOUND, which would only say that the value is missing.
    EXPECT_EQ(b.QueryStringValue(L"v", text), ERROR_KEY_DELETED);
    EXPECT_EQ(b.SetDWORDValue(L"v", 1), ERROR_KEY_DELETED);
    RegKey under;
    EXPECT_EQ(under.Create(b, L"New"), ERROR_KEY_DELETED);
    // Repeats the probe after the failed write and create: had either of them built the missing
    // path again, A would exist now.
    EXPECT_EQ(probe.Open(HKEY_CURRENT_USER, L"Software\\A"), ERROR_FILE_NOT_FOUND);

    RegKey keep;
    ASSERT_EQ(keep.Open(HKEY_CURRENT_USER, L"Software\\Keep", KEY_ALL_ACCESS), ERROR_SUCCESS);
    DWORD k = 0;
    EXPECT_EQ(keep.QueryDWORDValue(L"k", k), ERROR_SUCCESS);
    EXPECT_EQ(k, 7u);
    EXPECT_EQ(keep.DeleteValue(L"K"), ERROR_SUCCESS);
    EXPECT_EQ(keep.QueryDWORDValue(L"k", k), ERROR_FILE_NOT_FOUND);
    // Succeeds although keep is still open on that key, so an open handle does not protect a key
    // from deletion.
    EXPECT_EQ(software.DeleteSubKey(L"Keep"), ERROR_SUCCESS);  // a leaf
    std::wstring name;
    // A and Keep are both gone, so index 0 is already past the end.
    EXPECT_EQ(software.EnumKey(0, name), ERROR_NO_MORE_ITEMS);
}

// Reads known values from the machine root, tries each kind of change on it, and then checks
// access rights on a user key, where writing is possible in principle.
TEST_F(RegistryTest, MachineRootIsReadOnlyAndRightsAreChecked) {
    // Taken before any access, for the byte comparison after the attempts to write.
    const auto fixture = qvtest::ReadAll(MachineFixture());
    ASSERT_FALSE(fixture.empty());

    RegKey langs;
    ASSERT_EQ(langs.Open(HKEY_LOCAL_MACHINE, L"Software\\Vantrelco\\QuorVaneV5_AVR\\InstalledLang"), ERROR_SUCCESS);
    std::vector<std::pair<std::wstring, DWORD>> found;
    std::wstring name;
    for (DWORD i = 0; langs.EnumValue(i, name, nullptr, nullptr, 260) == ERROR_SUCCESS; ++i) {
        DWORD charset = 0;
        // A value that cannot be read as a DWORD counts as 0, so a 0 in the expected list may
        // stand for a stored zero or for data of another type.
        if (langs.QueryDWORDValue(name, charset) != ERROR_SUCCESS) charset = 0;
        found.emplace_back(name, charset);
    }
    EXPECT_EQ(found,
              (std::vector<std::pair<std::wstring, DWORD>>{{L"engb", 0}, {L"de", 0}, {L"ru", 204}, {L"odd", 0}}));

    RegKey options;
    ASSERT_EQ(options.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vantrelco\\QuorVaneV5_AVR\\Options", KEY_READ),
              ERROR_SUCCESS);
    DWORD fontSize = 0;
    EXPECT_EQ(options.QueryDWORDValue(L"fontsize", fontSize), ERROR_SUCCESS);
    EXPECT_EQ(fontSize, 30u);
    RegKey tools;
    std::wstring switches;
    ASSERT_EQ(tools.Open(HKEY_LOCAL_MACHINE, L"Software\\Vantrelco\\QuorVaneV5_AVR\\DefaultCompiler"), ERROR_SUCCESS);
    EXPECT_EQ(tools.QueryStringValue(L"CompilerSwitches", switches), ERROR_SUCCESS);
    EXPECT_EQ(switches, L"-c -mmcu=%m -Os \"%f.c\"");

    // Nothing changes the machine root.
    RegKey w;
    DWORD disposition = 0;
    // Write access is refused when the key is opened, so a caller learns of it before it tries to
    // set anything.
    EXPECT_EQ(w.Open(HKEY_LOCAL_MACHINE, L"Software\\Vantrelco", KEY_WRITE), ERROR_ACCESS_DENIED);
    EXPECT_EQ(w.Open(HKEY_LOCAL_MACHINE, L"Software\\Vantrelco", KEY_ALL_ACCESS), ERROR_ACCESS_DENIED);
    // Asking for read access only does not help here, since creating the missing key would itself
    // be a change. The next call succeeds because its key exists and is merely opened.
    EXPECT_EQ(w.Create(HKEY_LOCAL_MACHINE, L"Software\\Vantrelco\\New", KEY_READ), ERROR_ACCESS_DENIED);
    EXPECT_EQ(w.Create(HKEY_LOCAL_MACHINE, L"Software\\Vantrelco", KEY_READ | KEY_WOW64_64KEY, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // This handle was opened with KEY_READ, so the refusal comes with the write itself.
    EXPECT_EQ(options.SetDWORDValue(L"FontSize", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(options.DeleteValue(L"FontSize"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(w.RecurseDeleteKey(L"QuorVaneV5_AVR"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(qvtest::ReadAll(MachineFixture()), fixture);
    // Reading must leave no lock file beside the fixture either, as an installed machine file may
    // be in a folder the user cannot write to.
    EXPECT_FALSE(std::filesystem::exists(MachineFixture().string() + ".lock"));

    // A user key opened for reading cannot be written, one opened for writing not read.
    RegKey created, readOnly, writeOnly;
    ASSERT_EQ(created.Create(HKEY_CURRENT_USER, L"Software\\Rights"), ERROR_SUCCESS);
    ASSERT_EQ(created.SetDWORDValue(L"v", 1), ERROR_SUCCESS);
    // Three handles to one key, each with its own rights: what counts is how a handle was opened,
    // not what the key would allow.
    ASSERT_EQ(readOnly.Open(HKEY_CURRENT_USER, L"Software\\Rights", KEY_READ), ERROR_SUCCESS);
    ASSERT_EQ(writeOnly.Open(HKEY_CURRENT_USER, L"Software\\Rights", KEY_WRITE), ERROR_SUCCESS);
    DWORD v = 0;
    EXPECT_EQ(readOnly.SetDWORDValue(L"v", 2), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readOnly.DeleteValue(L"v"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(writeOnly.QueryDWORDValue(L"v", v), ERROR_ACCESS_DENIED);
    EXPECT_EQ(writeOnly.EnumKey(0, name), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readOnly.QueryDWORDValue(L"v", v), ERROR_SUCCESS);
    // Still 1, so the refused write of 2 had no effect on the file.
    EXPECT_EQ(v, 1u);

    // Without the override the machine root is the installed file in the program folder.
    UnsetEnv(L"QV_MACHINE_REGISTRY");
    EXPECT_EQ(reg::RootFile(reg::RootId::Machine), ProgramFolder() + L"/machine.reg");
    EXPECT_EQ(reg::RootFile(reg::RootId::User), FromPath(UserFile()));
}

// Feeds the reader a hand-made file that mixes good lines with many kinds of broken ones. A bad
// value line costs only itself, while a bad key line also costs the values below it. If it did
// not, AfterBrokenKey would end up in Good, the last key read before it.
TEST_F(RegistryTest, DamagedFileLinesAreSkippedAndTheRestSurvives) {
    const std::string text =
        "; hand-edited\r\n"
        "\"AtRoot\"=dword:00000001\r\n"
        "[Software\\Good]\r\n"
        "  \"Text\" = \"kept\"   \r\n"
        "\"Unterminated=\"x\r\n"
        "\"BadHex\"=hex:0g,12\r\n"
        "\"BadDword\"=dword:123456789\r\n"
        "\"BadEscape\"=\"\\q\"\r\n"
        "\"Trailing\"=\"x\" junk\r\n"
        "\"Text\"=\"duplicate: the first counts\"\r\n"
        "no equals sign\r\n"
        "NUL\xff\xfe binary \x01\r\n"
        "\"Bytes\"=hex: 01 , 02,ff\r\n"
        "[Software\\Broken\r\n"
        "\"AfterBrokenKey\"=dword:00000002\r\n"
        "[Software\\\\Empty\\Name]\r\n"
        "\"AlsoSkipped\"=dword:00000003\r\n"
        "[Software\\Bad%zzEscape]\r\n"
        "\"Skipped\"=dword:00000004\r\n"
        "[Software\\Good]\r\n"
        "\"Second\"=\"same key again\"\r\n"
        "[\r\n"
        "]\r\n"
        "\"Odd\"=hex(zz):00\r\n"
        "[Software\\Caf\xc3\xa9\\%5bBracket%5d]\r\n"
        "@=\"default\"\r\n"
        "[Software\\Last]\r\n"
        "\"Cut\"=\"no newline at the end";
    // The zero byte is put in afterwards, because a string built from a literal would stop at the
    // first zero and lose the rest of the text.
    std::string withNul = text;
    withNul.replace(withNul.find("NUL"), 3, std::string(1, '\0'));
    qvtest::WriteAll(UserFile(), withNul);

    RegKey good;
    ASSERT_EQ(good.Open(HKEY_CURRENT_USER, L"Software\\Good", KEY_ALL_ACCESS), ERROR_SUCCESS);
    std::vector<std::wstring> names;
    std::wstring name;
    for (DWORD i = 0; good.EnumValue(i, name) == ERROR_SUCCESS; ++i) names.push_back(name);
    // Second comes from a later [Software\Good] line, which continues the same key instead of
    // replacing it. Names such as AfterBrokenKey and AlsoSkipped must not appear here.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Text", L"Bytes", L"Second"}));
    std::wstring value;
    EXPECT_EQ(good.QueryStringValue(L"Text", value), ERROR_SUCCESS);
    EXPECT_EQ(value, L"kept");
    std::vector<BYTE> bytes;
    EXPECT_EQ(good.QueryBinaryValue(L"Bytes", bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, Bytes({1, 2, 0xff}));

    RegKey root, odd, last;
    // An empty path opens the root itself, which owns the values that stand before the first key
    // line.
    ASSERT_EQ(root.Open(HKEY_CURRENT_USER, L""), ERROR_SUCCESS);
    DWORD n = 0;
    EXPECT_EQ(root.QueryDWORDValue(L"AtRoot", n), ERROR_SUCCESS);
    EXPECT_EQ(n, 1u);
    // %5b and %5d in the file stand for the brackets, which would otherwise be confused with those
    // of the key line.
    ASSERT_EQ(odd.Open(HKEY_CURRENT_USER, L"Software\\caf\u00e9\\[bracket]"), ERROR_SUCCESS);
    EXPECT_EQ(odd.QueryStringValue(L"", value), ERROR_SUCCESS);
    EXPECT_EQ(value, L"default");
    ASSERT_EQ(last.Open(HKEY_CURRENT_USER, L"Software\\Last"), ERROR_SUCCESS);
    // The closing quote is missing, so the value is dropped rather than returned cut short. Its
    // key line was complete, so the key itself exists.
    EXPECT_EQ(last.QueryStringValue(L"Cut", value), ERROR_FILE_NOT_FOUND);

    RegKey software;
    ASSERT_EQ(software.Open(HKEY_CURRENT_USER, L"Software"), ERROR_SUCCESS);
    std::vector<std::wstring> keys;
    for (DWORD i = 0; software.EnumKey(i, name) == ERROR_SUCCESS; ++i) keys.push_back(name);
    // Broken, Bad%zzEscape and the path with an empty part leave no trace, not even an empty key.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"Good", L"Caf\u00e9", L"Last"}));

    // A write keeps everything that could be read.
    ASSERT_EQ(good.SetDWORDValue(L"New", 5), ERROR_SUCCESS);
    EXPECT_EQ(good.QueryStringValue(L"Second", value), ERROR_SUCCESS);
    EXPECT_EQ(value, L"same key again");
    EXPECT_EQ(root.QueryDWORDValue(L"AtRoot", n), ERROR_SUCCESS);
    EXPECT_EQ(odd.QueryStringValue(L"", value), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ManySiblingsAreFoundByNameAfterEveryChange) {
    // Enough siblings for the name index: look-ups ignore case, the first spelling and the
    // first of two entries count, and removals keep the rest findable.
    std::string text = "[Top]\n";
    for (int i = 0; i < 40; ++i) {
        // The number is written in decimal digits but read as hex, so K39 holds 0x39, not 39. The
        // V line after it repeats v in another case and must lose against it.
        text += "[Top\\K" + std::to_string(i) + "]\n\"v\"=dword:" + std::to_string(i) + "\n";
        text += "\"V\"=dword:ff\n";
    }
    text += "[top\\k7]\n\"w\"=dword:1\n";
    auto tree = reg::ParseText(text);
    reg::Key* top = tree->FindSubkey(L"TOP");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->subkeys.size(), 40u);
    // The late [top\k7] line adds w to the existing K7: there are still 40 siblings, and the first
    // spelling stays.
    EXPECT_EQ(top->FindSubkey(L"k7")->name, L"K7");
    EXPECT_EQ(top->FindSubkey(L"k7")->values.size(), 2u);  // v and w; the second V is dropped
    EXPECT_EQ(top->FindSubkey(L"K39")->FindValue(L"V")->data, Bytes({0x39, 0, 0, 0}));  // "39", read as hex
    // Takes an entry out of the middle, so the entries after it move up by one. An index with old
    // positions would now find the wrong key for k4 or nothing for K39.
    ASSERT_TRUE(top->RemoveSubkey(L"k3"));
    EXPECT_EQ(top->FindSubkey(L"K3"), nullptr);
    EXPECT_EQ(top->FindSubkey(L"k4")->name, L"K4");
    EXPECT_EQ(top->FindSubkey(L"K39")->name, L"K39");
    bool created = false;
    // Adding a name that exists returns the existing key in its old spelling and reports that
    // nothing was created.
    EXPECT_EQ(top->AddSubkey(L"k39", &created)->name, L"K39");
    EXPECT_FALSE(created);
    top->AddSubkey(L"k3", &created);
    EXPECT_TRUE(created);
    // A removed key that is added again is new: it goes to the end and takes the spelling of this
    // call.
    EXPECT_EQ(top->subkeys.back()->name, L"k3");
    reg::Key* k0 = top->FindSubkey(L"k0");
    // Does for values what was done for keys above: with v there are 21 of them, one is removed
    // from the middle, and the last must still be found.
    for (int i = 0; i < 20; ++i) k0->SetValue(L"n" + std::to_wstring(i), REG_DWORD, Bytes({1, 2, 3, 4}));
    ASSERT_TRUE(k0->RemoveValue(L"N5"));
    EXPECT_EQ(k0->FindValue(L"n5"), nullptr);
    EXPECT_EQ(k0->FindValue(L"N19")->name, L"n19");
}

TEST_F(RegistryTest, KeyLinesReadAsTheirFullPaths) {
    // Lines that share their parent with the line before, and lines that only look alike:
    // an escaped separator, a bad last name, another spelling of the parent, a deeper path.
    const std::string text =
        "[A\\B]\n"
        "[A\\B\\C1]\n\"s\"=\"caf\xc3\xa9 \\\\ \xf0\x9f\x98\x80\"\n"
        "[A\\B\\C2]\n\"n\"=dword:2\n"
        "[A\\B\\%zz]\n\"lost\"=dword:0\n"
        "[A\\B\\]\n\"lost\"=dword:0\n"
        "[A\\B\\C1]\n\"t\"=dword:3\n"
        "[A\\B%5cC3]\n\"odd\"=dword:4\n"
        "[a\\b\\C4]\n"
        "[A\\B\\C2\\D]\n"
        "[A\\X\\C1]\n"
        "[A\\B\\\xc3\xa9]\n";
    const auto tree = reg::ParseText(text);
    const reg::Key* a = tree->FindSubkey(L"A");
    ASSERT_NE(a, nullptr);
    // "B\C3" is one name with a backslash in it, written as %5c, and so a sibling of B and not a
    // child of it.
    ASSERT_EQ(a->subkeys.size(), 3u);  // B, "B\C3" and X
    const reg::Key* b = a->FindSubkey(L"b");
    ASSERT_NE(b, nullptr);
    std::vector<std::wstring> names;
    for (const auto& k : b->subkeys) names.push_back(k->name);
    // C1 appears once although it has two key lines, and C4 is here although its line spells the
    // parents in lower case. The lines ending in %zz and in a bare backslash added nothing.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"C1", L"C2", L"C4", L"\u00e9"}));
    const reg::Key* c1 = b->FindSubkey(L"c1");
    // s and t come from two separate [A\B\C1] lines. Neither value called "lost" may show up,
    // though both stand between those lines.
    ASSERT_EQ(c1->values.size(), 2u);
    const std::wstring expected = L"caf\u00e9 \\ \U0001F600";
    // Stored data includes the terminator, so a zero character is added before the conversion. The
    // emoji is four bytes in the file's UTF-8 and becomes a surrogate pair, also four bytes.
    EXPECT_EQ(c1->FindValue(L"s")->data, plat::ToUtf16LEBytes(expected + L'\0'));
    EXPECT_EQ(b->FindSubkey(L"C2")->FindSubkey(L"d")->name, L"D");
    // FindSubkey takes a single name and not a path, so the backslash here belongs to the name.
    EXPECT_EQ(a->FindSubkey(L"B\\C3")->FindValue(L"odd")->data, Bytes({4, 0, 0, 0}));
    // This C1 shares only its last name with the one under B. Values in it would mean that the
    // parent of an earlier line had been reused wrongly.
    EXPECT_EQ(a->FindSubkey(L"X")->FindSubkey(L"C1")->values.size(), 0u);
    EXPECT_EQ(reg::FormatText(*reg::ParseText(reg::FormatText(*tree))), reg::FormatText(*tree));
}

TEST_F(RegistryTest, ReadsSeeTheFileAsItIsNow) {
    // Whatever tree was read before: a file changed in place (same inode and size), replaced
    // or removed is read as it is now.
    qvtest::WriteAll(UserFile(), std::string("[K]\n\"v\"=dword:1\n"));
    // Sets the file's time an hour back, so that it looks long unchanged when it is first read,
    // the case in which keeping the parsed tree would be most tempting.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(UserFile(), old);
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"K"), ERROR_SUCCESS);
    DWORD n = 0;
    ASSERT_EQ(key.QueryDWORDValue(L"v", n), ERROR_SUCCESS);
    EXPECT_EQ(n, 1u);
    {
        // Opening with r+b overwrites in place, so inode and size stay the same and only the
        // contents and time stamps can tell.
        std::FILE* f = std::fopen(UserFile().c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        // "[K]" and its newline take offsets 0 to 3, and "v"=dword: takes 4 to 13, so the digit is
        // at 14. This holds only while the file has exactly the text written above.
        std::fseek(f, 14, SEEK_SET);  // the value's digit
        std::fputc('2', f);
        std::fclose(f);
    }
    ASSERT_EQ(key.QueryDWORDValue(L"v", n), ERROR_SUCCESS);
    EXPECT_EQ(n, 2u);
    // Changed just now, and in place once more within its time stamps' step: read again.
    for (const char digit : {'4', '4', '5'}) {
        std::FILE* f = std::fopen(UserFile().c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 14, SEEK_SET);
        std::fputc(digit, f);
        std::fclose(f);
        ASSERT_EQ(key.QueryDWORDValue(L"v", n), ERROR_SUCCESS);
        EXPECT_EQ(n, static_cast<DWORD>(digit - '0'));
    }
    ASSERT_EQ(key.SetDWORDValue(L"v", 3), ERROR_SUCCESS);
    ASSERT_EQ(key.QueryDWORDValue(L"v", n), ERROR_SUCCESS);
    EXPECT_EQ(n, 3u);
    std::filesystem::remove(UserFile());
    // With the file gone the key is gone too. The earlier 3 must not come back from a tree held in
    // memory.
    EXPECT_EQ(key.QueryDWORDValue(L"v", n), ERROR_KEY_DELETED);
}

// Damages a valid text at random and requires the reader to survive it and to settle: what it
// makes of the damage, once written, must read back to the same text.
TEST_F(RegistryTest, RandomDamageNeverBreaksTheReader) {
    reg::Key tree;
    // AddSubkey returns the existing key from the second round on, so all the cases gather in one
    // key.
    for (const auto& c : RoundTripCases()) tree.AddSubkey(L"Values")->SetValue(c.name, c.type, c.data);
    reg::Key* deep = &tree;
    // Builds a chain of 20 nested keys whose names need escaping, which gives the random edits
    // long key lines to hit.
    for (int i = 0; i < 20; ++i) deep = deep->AddSubkey(L"Level%[" + std::to_wstring(i) + L"]");
    deep->SetValue(L"x", REG_DWORD, Bytes({1, 2, 3, 4}));
    const std::string clean = reg::FormatText(tree);
    EXPECT_EQ(reg::FormatText(*reg::ParseText(clean)), clean);

    // The characters that carry meaning in the format, and one byte that is not valid UTF-8.
    // Inserting these reaches more parser branches than random bytes would.
    static const char kSpecial[] = "[]\\\"%=\n\r\xff@,:;";
    // The seed is fixed, so a failing round number from the message below fails again on the next
    // run.
    std::mt19937 rng(20240517);
    for (int round = 0; round < 400; ++round) {
        std::string text = clean;
        const int edits = 1 + static_cast<int>(rng() % 8);
        // Erasing can empty the text, and the modulo by text.size() would then divide by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = rng() % text.size();
            switch (rng() % 5) {
                case 0:
                    text[at] = static_cast<char>(rng());
                    break;
                case 1:
                    // May ask for more than is left: erase stops at the end of the string, as
                    // substr does in the copying case below.
                    text.erase(at, 1 + rng() % 40);
                    break;
                case 2:
                    // sizeof counts the literal's closing zero, so one is taken off to keep it out
                    // of the choice.
                    text.insert(at, std::string(1 + rng() % 4, kSpecial[rng() % (sizeof kSpecial - 1)]));
                    break;
                case 3:
                    text.insert(at, text.substr(rng() % text.size(), rng() % 200));
                    break;
                case 4:
                    text.insert(at, 1, '\0');
                    break;
            }
        }
        // Whatever was read is written in a form that reads back the same.
        const std::string once = reg::FormatText(*reg::ParseText(text));
        // Compares with the first output and not with the damaged text, because lines the reader
        // rejects are missing from once.
        ASSERT_EQ(reg::FormatText(*reg::ParseText(once)), once) << "round " << round;
    }

    // A path deeper than the platform allows is not read.
    std::string tooDeep = "[";
    // Counts up to and including kMaxDepth, which gives kMaxDepth + 1 names, one more than
    // allowed. The tree must stay empty: the key may not be created part way down or cut to the
    // permitted depth.
    for (size_t i = 0; i <= reg::kMaxDepth; ++i) tooDeep += (i ? "\\k" : "k");
    tooDeep += "]\n\"v\"=dword:00000001\n";
    EXPECT_TRUE(reg::ParseText(tooDeep)->subkeys.empty());
}

// Guards against taking a file that cannot be read for one that does not exist. A write would then
// start from an empty tree and wipe out the user's settings.
TEST_F(RegistryTest, AnUnreadableFileIsNeverReplaced) {
    {
        RegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Precious"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWORDValue(L"v", 1), ERROR_SUCCESS);
    }
    const auto before = qvtest::ReadAll(UserFile());
    // Root reads every file: as root the check runs as an unprivileged user.
    qvtest::AsUnprivileged(m_dir.path(), [&] {
        // The file's mode alone would not prevent a replacement, since renaming a new file over it
        // needs rights on the folder only. The refusal has to come from the failed read.
        std::filesystem::permissions(UserFile(), std::filesystem::perms::none);
        RegKey key;
        EXPECT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Other"), ERROR_CANTREAD);
        EXPECT_EQ(key.Open(HKEY_CURRENT_USER, L"Software\\Precious"), ERROR_CANTREAD);
        // The test itself must be able to read the file again for the comparison.
        std::filesystem::permissions(UserFile(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(qvtest::ReadAll(UserFile()), before);
    });
}

namespace {

std::string FileText(const std::filesystem::path& file) {
    const std::vector<unsigned char> bytes = qvtest::ReadAll(file);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// A save of many values, as a configuration is stored, each written as it is set and the
// whole flushed once: a new key and a fresh read of the file find every value.
TEST_F(RegistryTest, ManyValuesSavedAndFlushedSurviveAReopen) {
    {
        RegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Vantrelco\\QLPv3\\Config"), ERROR_SUCCESS);
        for (int i = 0; i < 120; ++i) {
            ASSERT_EQ(key.SetDWORDValue(L"Word" + std::to_wstring(i), 0x3F00u + i), ERROR_SUCCESS);
            ASSERT_EQ(key.SetStringValue(L"Name" + std::to_wstring(i), L"field " + std::to_wstring(i)), ERROR_SUCCESS);
        }
        EXPECT_EQ(key.Flush(), ERROR_SUCCESS);
    }
    // No temporary file may be left beside user.reg after a run of successful saves.
    EXPECT_FALSE(std::filesystem::exists(UserFile().string() + ".new"));
    // Parses the file directly, without a RegKey, so the count of 120 * 2 = 240 values is that of
    // the file on disk.
    const auto tree = reg::ParseText(FileText(UserFile()));
    const reg::Key* stored = reg::Resolve(*tree, reg::SplitPath(L"Software\\Vantrelco\\QLPv3\\Config"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->values.size(), 240u);
    RegKey again;
    ASSERT_EQ(again.Open(HKEY_CURRENT_USER, L"Software\\Vantrelco\\QLPv3\\Config"), ERROR_SUCCESS);
    for (int i = 0; i < 120; ++i) {
        DWORD n = 0;
        std::wstring text;
        // Reads in a different case than was written, so the look-up among 240 names has to ignore
        // case as well.
        ASSERT_EQ(again.QueryDWORDValue(L"word" + std::to_wstring(i), n), ERROR_SUCCESS);
        EXPECT_EQ(n, 0x3F00u + i);
        ASSERT_EQ(again.QueryStringValue(L"NAME" + std::to_wstring(i), text), ERROR_SUCCESS);
        EXPECT_EQ(text, L"field " + std::to_wstring(i));
    }
    // Flush also succeeds on a handle that has written nothing, while a handle that was never
    // opened gives an error.
    EXPECT_EQ(again.Flush(), ERROR_SUCCESS);
    RegKey closed;
    EXPECT_EQ(closed.Flush(), ERROR_INVALID_HANDLE);
}

// A write cut off part way (here by the file size limit, as by a full disk or a crash) and
// the partial new file a crash leaves behind both leave the old file as it was.
TEST_F(RegistryTest, ATornWriteLeavesTheOldFile) {
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Precious"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue(L"v", 1), ERROR_SUCCESS);
    ASSERT_EQ(key.Flush(), ERROR_SUCCESS);
    const std::string before = FileText(UserFile());
    // The old file has to fit under the limit of 1024 bytes set below, so that the large value
    // alone makes the write fail.
    ASSERT_LT(before.size(), 1000u);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit returns an
    // error instead, which is what the code under test has to handle.
    auto* const previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers only the soft limit. The hard limit stays, so an ordinary user may raise the soft one
    // again afterwards.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::vector<BYTE> big(4096, 0xAB);
    // The result is kept and checked only after limit and signal handler are restored: an ASSERT
    // that returned before that would leave both changed for the rest of the process. The 4096
    // bytes exceed 1024 in whatever form they are written.
    const LONG rc = key.SetBinaryValue(L"big", big.data(), static_cast<DWORD>(big.size()));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(rc, ERROR_CANTWRITE);
    EXPECT_EQ(FileText(UserFile()), before);
    // The failed write also has to clear away its partial new file.
    EXPECT_FALSE(std::filesystem::exists(UserFile().string() + ".new"));

    // What a crash in the middle of a write leaves: half a new file beside the old one.
    qvtest::WriteAll(UserFile().string() + ".new", before.substr(0, before.size() / 2));
    DWORD n = 0;
    RegKey reopened;
    ASSERT_EQ(reopened.Open(HKEY_CURRENT_USER, L"Software\\Precious", KEY_READ | KEY_WRITE), ERROR_SUCCESS);
    // Reads come from user.reg alone, so the leftover half file has no influence on them.
    ASSERT_EQ(reopened.QueryDWORDValue(L"v", n), ERROR_SUCCESS);
    EXPECT_EQ(n, 1u);
    // The leftover must not block the next write or get into its result: v survives, w is added,
    // and the stale file is gone at the end.
    ASSERT_EQ(reopened.SetDWORDValue(L"w", 2), ERROR_SUCCESS);
    ASSERT_EQ(reopened.QueryDWORDValue(L"v", n), ERROR_SUCCESS);
    EXPECT_EQ(n, 1u);
    ASSERT_EQ(reopened.QueryDWORDValue(L"w", n), ERROR_SUCCESS);
    EXPECT_EQ(n, 2u);
    EXPECT_FALSE(std::filesystem::exists(UserFile().string() + ".new"));
}
