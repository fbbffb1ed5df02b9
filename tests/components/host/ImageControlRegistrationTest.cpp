// The image control's per-user registration against a temporary registry store.
#include <gtest/gtest.h>

#include "components/host/ImageControlRegistration.h"
#include "components/host/IsolatedRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

// The path is relative to a root, and the machine text in AStandingRegistrationIsLeftAlone spells
// it out again, so the two must change together.
const std::wstring kServerKey = L"Software\\Classes\\CLSID\\{0B6A5FFB-0EA2-4964-9C77-012D3809C512}\\InprocServer32";

// Each test runs against its own registry and folder tree, with message boxes collected in
// `messages`. Placing or leaving out the control's file under "app" and "copy" sets up the case.
class ImageControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Answering IDOK at once keeps a warning from waiting for a user.
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            messages.push_back(text);
            return IDOK;
        });
        // Both Components folders exist but stay empty until PlaceFile, while "gone" is never
        // created, so a path below it names no file.
        std::filesystem::create_directories(registry.Folder() / "app" / "Components");
        std::filesystem::create_directories(registry.Folder() / "copy" / "Components");
    }
    // The hook captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { SetMessageBoxHook(nullptr); }

    // The trailing slash lets callers append "Components/..." directly and matches the form in
    // which folders are passed and returned.
    std::wstring Folder(const char* name) const { return plat::FromPath(registry.Folder() / name) + L"/"; }
    // The three bytes are no loadable control; the tests rely on the file's presence alone.
    void PlaceFile(const char* folder) {
        qvtest::WriteAll(registry.Folder() / folder / "Components" / "AlphaImageControl.ocx", std::string("ocx"));
    }
    static std::wstring UserServer() {
        plat::RegKey key;
        std::wstring value;
        if (key.Open(plat::HKEY_CURRENT_USER, kServerKey) != ERROR_SUCCESS ||
            key.QueryStringValue(L"", value) != ERROR_SUCCESS)
            return L"<none>";
        return value;
    }
    // A failed ASSERT leaves only this helper, not the calling test, and needs the void return
    // type.
    static void SetUserServer(const std::wstring& path) {
        plat::RegKey key;
        ASSERT_EQ(key.Create(plat::HKEY_CURRENT_USER, kServerKey), ERROR_SUCCESS);
        ASSERT_EQ(key.SetStringValue(L"", path), ERROR_SUCCESS);
    }
    // A file that does not exist reads as empty, so "nothing was written" can be tested without a
    // separate case. The path follows the fixture's own registry, even while a test has a second
    // one open.
    std::vector<unsigned char> ClassesFile() const {
        const auto file = registry.Folder() / "settings" / "classes.reg";
        return std::filesystem::exists(file) ? qvtest::ReadAll(file) : std::vector<unsigned char>{};
    }

    IsolatedRegistry registry;
    std::vector<std::wstring> messages;
};

}  // namespace

TEST_F(ImageControlTest, WritesEveryEntryWhenNothingIsRegistered) {
    PlaceFile("app");
    const std::wstring folder = Folder("app");
    RegisterImageControl(folder);
    EXPECT_TRUE(messages.empty());
    const std::vector<ImageControlEntry> entries = ImageControlEntries(folder);
    ASSERT_EQ(entries.size(), 53u);
    int paths = 0;
    for (const ImageControlEntry& e : entries) {
        plat::RegKey key;
        ASSERT_EQ(key.Open(plat::HKEY_CURRENT_USER, L"Software\\Classes\\" + e.key), ERROR_SUCCESS) << e.key;
        std::wstring value;
        ASSERT_EQ(key.QueryStringValue(e.name, value), ERROR_SUCCESS) << e.key;
        EXPECT_EQ(value, e.value) << e.key;
        // Written as REG_SZ with its terminator.
        DWORD type = 0, size = 0;
        // A null buffer asks for the type and the size only.
        ASSERT_EQ(key.QueryValue(e.name, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, plat::REG_SZ);
        // The size is in bytes and counts UTF-16 units: "1.0" takes (3 + 1) * 2 = 8.
        EXPECT_EQ(size, (plat::Utf16Length(e.value) + 1) * 2);
        // Adds 1 for a value that begins with the program folder.
        paths += e.value.find(folder) == 0;
    }
    EXPECT_EQ(paths, 5);  // four server paths and the help folder
    EXPECT_EQ(UserServer(), folder + L"Components/AlphaImageControl.ocx");
    // Seen through the classes root as well.
    plat::RegKey root;
    // Entries written below Software\Classes of the user root appear here without that prefix.
    EXPECT_EQ(root.Open(plat::HKEY_CLASSES_ROOT, L"TypeLib\\{C3FD2860-FB41-4CDF-9DA9-FFF13196C16A}\\1.0\\HELPDIR"),
              ERROR_SUCCESS);
    std::wstring version;
    plat::RegKey lib;
    ASSERT_EQ(lib.Open(plat::HKEY_CLASSES_ROOT, L"Interface\\{E95A0829-EB90-43F3-9EB7-59817511C01C}\\TypeLib"),
              ERROR_SUCCESS);
    EXPECT_EQ(lib.QueryStringValue(L"Version", version), ERROR_SUCCESS);
    EXPECT_EQ(version, L"1.0");
}

TEST_F(ImageControlTest, AStandingRegistrationIsLeftAlone) {
    PlaceFile("app");
    PlaceFile("copy");
    // The standing server is in "copy" although "app" has the file too, so a preference for the
    // program folder would show as a change.
    SetUserServer(Folder("copy") + L"Components/AlphaImageControl.ocx");
    // Taken after SetUserServer, so the comparison covers RegisterImageControl alone.
    const auto before = ClassesFile();
    RegisterImageControl(Folder("app"));
    EXPECT_EQ(ClassesFile(), before);
    EXPECT_TRUE(messages.empty());

    // A machine-wide registration alone stands too.
    IsolatedRegistry machineOnly(
        "[Software\\Classes\\CLSID\\{0B6A5FFB-0EA2-4964-9C77-012D3809C512}\\InprocServer32]\n@=\"" +
        plat::ToUtf8(Folder("copy")) + "Components/AlphaImageControl.ocx\"\n");
    // The second registry also brings an empty user root, so the server set above is out of view,
    // while Folder still names the fixture's folders.
    RegisterImageControl(Folder("app"));
    EXPECT_EQ(UserServer(), L"<none>");
}

TEST_F(ImageControlTest, AStaleRegistrationIsWrittenAgain) {
    PlaceFile("app");
    SetUserServer(Folder("gone") + L"Components/AlphaImageControl.ocx");
    RegisterImageControl(Folder("app"));
    EXPECT_EQ(UserServer(), Folder("app") + L"Components/AlphaImageControl.ocx");
    EXPECT_TRUE(messages.empty());
}

TEST_F(ImageControlTest, NoCopyAnywhereWarns) {
    RegisterImageControl(Folder("app"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], L"Warning: The file " + Folder("app") +
                               L"Components/AlphaImageControl.ocx can not be located. Some components may not work "
                               L"correctly.\r\nIf you experience problems re-install Quorvane to ensure the correct "
                               L"files are present.");
    // The warning comes instead of a registration: no user entry is left pointing at a missing
    // file.
    EXPECT_TRUE(ClassesFile().empty());
}

TEST_F(ImageControlTest, WhichFolderIsRegistered) {
    PlaceFile("copy");
    const std::wstring app = Folder("app"), copy = Folder("copy");
    const std::wstring copyFile = copy + L"Components/AlphaImageControl.ocx";
    const std::wstring gone = Folder("gone") + L"Components/AlphaImageControl.ocx";
    const std::wstring other = plat::FromPath(registry.Folder() / "copy" / "Components" / "AlphaImageControl.ocx");
    using Found = std::vector<std::optional<std::wstring>>;
    // `found` holds the server values in the order they are looked up, with nullopt for a place
    // that has none. `folder` is the folder to register, or nullopt when the registration stands.
    // In the third row the first value is stale, so the later copy is taken and its path
    // ".../copy/Components/AlphaImageControl.ocx" gives ".../copy/".
    const struct {
        const char* name;
        Found found;
        std::optional<std::wstring> folder;
    } rows[] = {
        {"nothing anywhere", {std::nullopt, std::nullopt, std::nullopt}, app},
        {"the first value found stands", {std::nullopt, std::nullopt, copyFile}, std::nullopt},
        {"a later place has a copy", {gone, gone, copyFile}, copy},
        {"every place stale", {gone, gone, gone}, app},
        {"a copy elsewhere, not under the control's name", {gone, std::nullopt, copy + L"x.ocx"}, app},
    };
    // The file has to exist so that the last row is turned down for its name and not for being
    // missing.
    qvtest::WriteAll(registry.Folder() / "copy" / "x.ocx", std::string("x"));
    // The rows need "app" to be without the control, so PlaceFile("app") must stay below this
    // loop.
    for (const auto& row : rows) EXPECT_EQ(ImageControlRegistrationFolder(row.found, app), row.folder) << row.name;
    // With the control under the program folder, a copy elsewhere is not taken.
    PlaceFile("app");
    EXPECT_EQ(ImageControlRegistrationFolder({gone, std::nullopt, other}, app), app);
}
