// The classes root as a merged view: the user's classes over the machine's "Software\Classes".
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "platform/registry/Registry.h"

using namespace plat;

namespace {

// Stands in for the machine's registry. Keys one and two are registered here and three is not. The
// Vantrelco key lies outside Software\Classes, so it must not show through the classes root.
const char* const kMachine = R"([Software\Classes\CLSID\{11111111-0000-0000-0000-000000000001}]
@="machine one"
"Shared"="machine"
"MachineOnly"="m"
[Software\Classes\CLSID\{11111111-0000-0000-0000-000000000001}\InprocServer32]
@="/machine/one.so"
[Software\Classes\CLSID\{11111111-0000-0000-0000-000000000002}]
@="machine two"
[Software\Classes\Machine.ProgId]
@="x"
[Software\Vantrelco]
"Other"="not classes"
)";

// Gives each test its own user settings folder, empty at first, and its own machine file, both
// named through environment variables. The folder is declared first because the variables take
// their paths from it, and members are built in declaration order.
class ClassesViewTest : public ::testing::Test {
protected:
    ClassesViewTest()
        : settings("QV_SETTINGS_DIR", dir.path().string()),
          machine("QV_MACHINE_REGISTRY", (dir / "machine.reg").string()) {
        // Both variables are already set here; the file they lead to has to exist before a test
        // opens its first key.
        qvtest::WriteAll(dir / "machine.reg", kMachine);
    }

    // Opens the key anew on each call, so the answer shows the present state and not that of an
    // older handle. The two markers keep a missing key apart from a key without the value; an
    // empty name asks for the default value, written "@" in the machine file.
    static std::wstring Text(RegRoot root, const std::wstring& key, const std::wstring& name) {
        RegKey k;
        if (k.Open(root, key) != ERROR_SUCCESS) return L"<no key>";
        std::wstring v;
        return k.QueryStringValue(name, v) == ERROR_SUCCESS ? v : L"<no value>";
    }

    static std::vector<std::wstring> Subkeys(RegRoot root, const std::wstring& key) {
        RegKey k;
        std::vector<std::wstring> names;
        if (k.Open(root, key) != ERROR_SUCCESS) return names;
        std::wstring name;
        // Counts up until the first index that fails. A key that cannot be opened gives an empty
        // list, the same as a key without subkeys.
        for (DWORD i = 0; k.EnumKey(i, name) == ERROR_SUCCESS; ++i) names.push_back(name);
        return names;
    }

    qvtest::TempDir dir;
    qvtest::ScopedEnv settings, machine;
};

const std::wstring kOne = L"CLSID\\{11111111-0000-0000-0000-000000000001}";
const std::wstring kTwo = L"CLSID\\{11111111-0000-0000-0000-000000000002}";
const std::wstring kThree = L"CLSID\\{11111111-0000-0000-0000-000000000003}";

}  // namespace

TEST_F(ClassesViewTest, MachineEntriesShowUntilTheUserHidesThem) {
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, kOne, L""), L"machine one");
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, kOne + L"\\InprocServer32", L""), L"/machine/one.so");
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, L"machine.progid", L""), L"x");  // names without case
    // Reading through the view must not copy the machine's keys into the user's part.
    EXPECT_EQ(Text(HKEY_CURRENT_USER, L"Software\\Classes\\" + kOne, L""), L"<no key>");

    // A write through the classes root goes to the user's part and hides the machine's value.
    RegKey key;
    // The user's part has no such key yet. Opening it for writing still succeeds, because the
    // machine's entry makes it exist in the view.
    ASSERT_EQ(key.Open(HKEY_CLASSES_ROOT, kOne, KEY_READ | KEY_WRITE), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(L"Shared", L"user"), ERROR_SUCCESS);
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, kOne, L"Shared"), L"user");
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, kOne, L"MachineOnly"), L"m");
    // The machine's value is hidden, not changed: read from its own root it is still "machine".
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, L"Software\\Classes\\" + kOne, L"Shared"), L"machine");
    // The user's part alone, as HKEY_CURRENT_USER "Software\Classes".
    EXPECT_EQ(Text(HKEY_CURRENT_USER, L"Software\\Classes\\" + kOne, L"Shared"), L"user");
    EXPECT_EQ(Text(HKEY_CURRENT_USER, L"Software\\Classes\\" + kOne, L"MachineOnly"), L"<no value>");

    // Values enumerate user first, then the machine's that the user's part lacks.
    std::vector<std::wstring> values;
    std::wstring name;
    // Shared exists in both parts but is listed once, in the user's place. The default value and
    // MachineOnly follow from the machine.
    for (DWORD i = 0; key.EnumValue(i, name) == ERROR_SUCCESS; ++i) values.push_back(name);
    EXPECT_EQ(values, (std::vector<std::wstring>{L"Shared", L"", L"MachineOnly"}));
}

TEST_F(ClassesViewTest, UserKeysJoinTheMachineKeys) {
    RegKey user;
    ASSERT_EQ(user.Create(HKEY_CURRENT_USER, L"Software\\Classes\\" + kThree), ERROR_SUCCESS);
    ASSERT_EQ(user.SetStringValue(L"", L"user three"), ERROR_SUCCESS);
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, kThree, L""), L"user three");
    // The order is by part and not by name: key three comes first because it is the user's, then
    // one and two from the machine.
    EXPECT_EQ(
        Subkeys(HKEY_CLASSES_ROOT, L"CLSID"),
        (std::vector<std::wstring>{L"{11111111-0000-0000-0000-000000000003}", L"{11111111-0000-0000-0000-000000000001}",
                                   L"{11111111-0000-0000-0000-000000000002}"}));
    EXPECT_EQ(Subkeys(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID"),
              std::vector<std::wstring>{L"{11111111-0000-0000-0000-000000000003}"});

    // Keys opened below a parent reach the same parts.
    RegKey software, clsid;
    ASSERT_EQ(software.Create(HKEY_CURRENT_USER, L"Software"), ERROR_SUCCESS);
    ASSERT_EQ(clsid.Open(software, L"Classes\\CLSID"), ERROR_SUCCESS);
    DWORD subkeys = 0;
    ASSERT_EQ(clsid.QueryInfoKey(&subkeys, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // Under the current user's root the count covers the user's part alone: 1, where the merged
    // CLSID lists 3.
    EXPECT_EQ(subkeys, 1u);
    RegKey root, two;
    ASSERT_EQ(root.Open(HKEY_CLASSES_ROOT, L"CLSID"), ERROR_SUCCESS);
    // CLSID now exists in both parts. A key opened below it must still be looked for in the
    // machine's part, since the user's has no key two.
    ASSERT_EQ(two.Open(root, L"{11111111-0000-0000-0000-000000000002}"), ERROR_SUCCESS);
    std::wstring v;
    EXPECT_EQ(two.QueryStringValue(L"", v), ERROR_SUCCESS);
    EXPECT_EQ(v, L"machine two");
    // The rest of the machine root is not part of the classes.
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, L"Software\\Vantrelco", L"Other"), L"<no key>");
}

TEST_F(ClassesViewTest, DeletingReachesOnlyTheUserPart) {
    RegKey key;
    // Creating Sub also creates key two in the user's part, above it. That key gets no default
    // value of its own; "user two" is written to Sub.
    ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, kTwo + L"\\Sub"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(L"", L"user two"), ERROR_SUCCESS);
    RegKey clsid;
    ASSERT_EQ(clsid.Open(HKEY_CLASSES_ROOT, L"CLSID", KEY_READ | KEY_WRITE), ERROR_SUCCESS);
    // Removes the user's key two together with Sub, which a delete that does not recurse would
    // have to refuse or leave behind.
    EXPECT_EQ(clsid.RecurseDeleteKey(L"{11111111-0000-0000-0000-000000000002}"), ERROR_SUCCESS);
    // The machine's registration shows again; it cannot itself be deleted here.
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, kTwo, L""), L"machine two");
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, kTwo + L"\\Sub", L""), L"<no key>");
    // The same call now meets a key that only the machine has: it is visible but cannot be
    // deleted, so access is denied. Key nine, below, is in neither part and is reported as not
    // found.
    EXPECT_EQ(clsid.RecurseDeleteKey(L"{11111111-0000-0000-0000-000000000002}"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(clsid.RecurseDeleteKey(L"{11111111-0000-0000-0000-000000000009}"), ERROR_FILE_NOT_FOUND);
    // The machine root itself stays read-only.
    RegKey machine;
    EXPECT_EQ(machine.Open(HKEY_LOCAL_MACHINE, L"Software\\Classes", KEY_READ | KEY_WRITE), ERROR_ACCESS_DENIED);
}

TEST_F(ClassesViewTest, WithoutAMachinePartTheUserPartStandsAlone) {
    // Points the variable at a file that does not exist, for this test alone. Being a local, it is
    // undone before the fixture's own setting.
    qvtest::ScopedEnv none("QV_MACHINE_REGISTRY", (dir / "absent.reg").string());
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, kOne, L""), L"<no key>");
    RegKey key;
    // Zero is neither of the two results, so a call that left it unset would fail the check.
    DWORD disposition = 0;
    ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, kOne, KEY_READ | KEY_WRITE, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // The same object is used again while it holds the key. This time the key exists, so the
    // result must change from created to opened.
    ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, kOne, KEY_READ | KEY_WRITE, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
}
