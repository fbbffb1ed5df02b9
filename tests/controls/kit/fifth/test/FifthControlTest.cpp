// The kit's test control, built from its folder alone: the property table's new instance,
// bag and properties by name; the module definition's classes, registration and page; the
// code file and picture found by convention; and no build file outside the folder naming it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/TestSupport.h"
#include "platform/com/ComError.h"
#include "platform/com/PropertyPage.h"
#include "platform/text/Text.h"
#include "tests/controls/framework/ControlFixture.h"
#include "tests/controls/kit/fifth/FifthTexts.h"

namespace {

using plat::ComVariant;

using controltest::KeyLog;

// Loads the built plug-in by file name and reaches the control through its interfaces alone, so
// the helpers get and put properties by name.
class FifthControlTest : public controltest::ControlFixture {
protected:
    FifthControlTest() : ControlFixture(L"QV5_AVR_Fifth.so", fifth::kClsidFifth) {}

    static LONG Long(IUnknown* o, const wchar_t* name) { return vb::GetLongProperty(Dispatch(o).Get(), name); }
    static void Put(IUnknown* o, const wchar_t* name, LONG v) { vb::PutLongProperty(Dispatch(o).Get(), name, v); }
    // IsDirty() answers S_FALSE for an unchanged object, which is also a success code, so the
    // result is compared with S_OK itself.
    static bool Dirty(IUnknown* o) {
        plat::ComPtr<IPersistStorage> persist;
        persist.QueryFrom(o);
        return persist->IsDirty() == S_OK;
    }
};

TEST_F(FifthControlTest, ANewInstanceHasTheTablesValuesAndSavesTheKeysInTableOrder) {
    plat::ComPtr<IUnknown> o = Create();
    EXPECT_EQ(Long(o.Get(), L"Colour"), 0);
    EXPECT_EQ(Long(o.Get(), L"Size"), 20);
    EXPECT_EQ(vb::GetStringProperty(Dispatch(o.Get()).Get(), L"Label"), L"Fifth");
    EXPECT_FALSE(vb::GetBooleanProperty(Dispatch(o.Get()).Get(), L"Lit"));
    EXPECT_EQ(Extent(o.Get()).cx, 20);
    KeyLog log;
    Control(o.Get())->SaveToBag(&log);
    // The pin's port and bit come ahead of the table's keys. Repaints and Level are absent because
    // their rows have no Key.
    EXPECT_EQ(log.keys, (std::vector<std::wstring>{L"Port0", L"Bit0", L"Colour", L"Size", L"Label", L"Lit"}));
}

// Bags from elsewhere: a missing key loads as the row says, a value outside the range as the
// new instance's value or clamped.
TEST_F(FifthControlTest, DamagedBagsAreReadIntoRange) {
    struct Case {
        // An empty optional means the key is left out of the bag altogether.
        std::optional<LONG> colour, size;
        LONG wantColour, wantSize;
    };
    // Colour 9 or -1 falls back to the new instance's 0, but Size is clamped: 99 gives 40 and 1
    // gives 10. With neither key, Size becomes its Missing value 30, not its Initial 20.
    for (const Case& k : {Case{2, 33, 2, 33}, Case{9, 99, 0, 40}, Case{-1, 1, 0, 10}, Case{{}, {}, 0, 30}}) {
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        // A failed ASSERT inside the lambda returns from the lambda only; the test body carries
        // on.
        auto put = [&](const wchar_t* name, ComVariant v) {
            plat::ComBstr key(name);
            ASSERT_EQ(bag->Write(key.Get(), &v), S_OK);
        };
        if (k.colour) put(L"Colour", ComVariant::Long(*k.colour));
        if (k.size) put(L"Size", ComVariant::Long(*k.size));
        // Lit is written as true because a new instance has false, so the check below proves that
        // it was loaded. Label is never written and must come out as its Initial text.
        put(L"Lit", ComVariant::Bool(true));
        plat::ComPtr<IUnknown> o = Create();
        Control(o.Get())->LoadFromBag(bag.Get());
        EXPECT_EQ(Long(o.Get(), L"Colour"), k.wantColour);
        EXPECT_EQ(Long(o.Get(), L"Size"), k.wantSize);
        EXPECT_EQ(vb::GetStringProperty(Dispatch(o.Get()).Get(), L"Label"), L"Fifth");
        EXPECT_TRUE(vb::GetBooleanProperty(Dispatch(o.Get()).Get(), L"Lit"));
    }
}

TEST_F(FifthControlTest, PutsByNameKeepTheRangeAndHaveTheRowsEffects) {
    plat::ComPtr<IUnknown> o = Create();
    Put(o.Get(), L"Colour", 7);  // outside: ignored
    EXPECT_EQ(Long(o.Get(), L"Colour"), 0);
    // The refused put must not mark the control as modified either.
    EXPECT_FALSE(Dirty(o.Get()));
    Put(o.Get(), L"Colour", 3);
    EXPECT_EQ(Long(o.Get(), L"Colour"), 3);
    EXPECT_TRUE(Dirty(o.Get()));
    // One repaint, from the put of 3; the refused 7 added none.
    EXPECT_EQ(Long(o.Get(), L"Repaints"), 1);
    Put(o.Get(), L"Size", 35);
    EXPECT_EQ(Extent(o.Get()).cx, 35);
    // Size's row has both the resize and the repaint effect, so the count goes from 1 to 2.
    EXPECT_EQ(Long(o.Get(), L"Repaints"), 2);
    // Lit repaints only when it changes, and leaves the control unmodified.
    plat::ComPtr<IPersistStorage> persist;
    persist.QueryFrom(o.Get());
    // Lit is already false, so this put changes nothing and the count stays at 2.
    vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"Lit", false);
    EXPECT_EQ(Long(o.Get(), L"Repaints"), 2);
    vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"Lit", true);
    EXPECT_EQ(Long(o.Get(), L"Repaints"), 3);
    // Repaints is a read-only row: a put by name fails with an error, where an out-of-range Colour
    // is quietly ignored.
    EXPECT_THROW(Put(o.Get(), L"Repaints", 0), plat::ComError);
}

TEST_F(FifthControlTest, TheModuleServesItsClassesPageAndRegistration) {
    plat::RegKey progId;
    ASSERT_EQ(progId.Open(plat::HKEY_CLASSES_ROOT, L"CLSID\\" + plat::GuidToText(fifth::kClsidFifth) + L"\\ProgID"),
              ERROR_SUCCESS);
    std::wstring name;
    progId.QueryStringValue(L"", name);
    EXPECT_EQ(name, L"QV5_AVR_Fifth.Fifth");
    plat::ComPtr<IPropertyPage> page;
    ASSERT_EQ(
        CoCreateInstance(fifth::kClsidPpgFifth, nullptr, CLSCTX_INPROC_SERVER, IPropertyPage::kIid, page.OutVoid()),
        S_OK);
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    // The major version sits in the high byte: 5 * 256 + 2 = 1282, from the 5 and 2 given to
    // QV_CONTROL_TEXTS.
    EXPECT_EQ(c.ComponentVersion(), 5 * 256 + 2);
    plat::ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(pages.QueryFrom(o.Get()), S_OK);
    CAUUID ids{};
    ASSERT_EQ(pages->GetPages(&ids), S_OK);
    ASSERT_EQ(ids.cElems, 1u);
    EXPECT_EQ(ids.pElems[0], fifth::kClsidPpgFifth);
    // GetPages() allocates the array with the COM task allocator and the caller owns it.
    CoTaskMemFree(ids.pElems);
    // The code file and the picture beside the plug-in.
    SetTarget(c);
    // Each entry joins two names and the return type with bars; Light, Dark and void are what the
    // code file's MacroNames and MacroReturns sections list.
    EXPECT_EQ(c.MacroNames(), (std::vector<std::wstring>{L"Light|Light|void", L"Dark|Dark|void"}));
    EXPECT_TRUE(std::filesystem::exists(plat::ToUtf8(plat::ProgramPath(L"QV5_AVR_Fifth.bmp"))));
    EXPECT_EQ(c.Description(), L"Fifth");
}

// Only the control's own folder names it: the build found it, its sources, its code file,
// its picture and these tests by convention.
TEST_F(FifthControlTest, NoBuildFileOutsideItsFolderNamesIt) {
    // The variable must name the source tree's root; without it the test fails rather than being
    // skipped.
    const char* source = std::getenv("QV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path root(source), own = root / "tests" / "controls" / "kit" / "fifth";
    std::vector<std::string> naming;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::end(it); ++it) {
        const std::filesystem::path& p = it->path();
        const std::string leaf = p.filename().string();
        // Passes over git's data, folders whose names start with "build", and the control's own
        // folder, where the name is allowed.
        if (it->is_directory() && (leaf == ".git" || leaf.rfind("build", 0) == 0 || p == own)) {
            // Keeps the iterator from going down into this folder; the continue alone would skip
            // just the folder's own entry.
            it.disable_recursion_pending();
            continue;
        }
        if (leaf != "CMakeLists.txt" && p.extension() != ".cmake") continue;
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        std::string lower = text.str();
        // Lower case lets one search find Fifth, fifth and kClsidFifth alike. The cast to unsigned
        // char is needed because tolower() is undefined for negative values other than EOF.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Matches the bare substring, so the word in a build file's comment counts as well.
        if (lower.find("fifth") != std::string::npos) naming.push_back(p.string());
    }
    // The message is evaluated only when the expectation fails, so front() is called only on a
    // list that has an entry.
    EXPECT_TRUE(naming.empty()) << naming.front();
}

}  // namespace
