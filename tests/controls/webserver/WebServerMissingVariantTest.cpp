// The WebServer control installed without one of its board variants' code files: the plug-in
// copied into a folder of its own in the program folder with only the other variant's file.
// Coming to the missing file shows its path once, and every code text asked of the control
// then stops the compile with that path; the other variant works on.
#include <filesystem>
#include <system_error>

#include "controls/framework/PropertyAccess.h"
#include "controls/webserver/WebServerTexts.h"
#include "platform/com/ComServer.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class WebServerMissingVariantTest : public controltest::ControlFixture {
protected:
    WebServerMissingVariantTest() : ControlFixture(L"QV5_AVR_WebServer.so", webserver::kClsidWebServer) {}

    void TearDown() override {
        ControlFixture::TearDown();
        EXPECT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_WebServer.so")), S_OK);
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
    // The plug-in and the one code file of the variant suffix, registered from their folder.
    void InstallWith(const std::string& suffix) {
        folder = plat::ToPath(plat::ProgramFolder()) / ("webserver-variant" + suffix);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        const std::filesystem::path bin = plat::ToPath(plat::ProgramFolder());
        for (const std::string& file : {std::string("QV5_AVR_WebServer.so"), "QV5_AVR_WebServer" + suffix + ".c"})
            std::filesystem::copy_file(bin / file, folder / file);
        ASSERT_EQ(plat::RegisterServer(plat::FromPath(folder / "QV5_AVR_WebServer.so")), S_OK);
    }
    std::wstring PathOf(const std::string& suffix) const {
        return plat::FromPath(folder / ("QV5_AVR_WebServer" + suffix + ".c"));
    }
    std::wstring Box(const std::string& suffix) const {
        return L"Error - cannot find C code file:\r\n\r\n" + PathOf(suffix);
    }
    std::wstring ErrorLine(const std::string& suffix) const {
        return L"#error \"Error - cannot find C code file: " + PathOf(suffix) + L"\"\r\n";
    }

    std::filesystem::path folder;
};

TEST_F(WebServerMissingVariantTest, TheMissingFileIsReportedOnceAndStopsTheCompile) {
    struct Case {
        std::string present, missing;
        std::int16_t presentVariant, missingVariant;
        // The variant a new control reads first: the first board's file, then the second's.
        std::string reportedAtCreation;
    };
    const Case cases[] = {
        {"_1", "_2", 0, 1, "_2"},
        {"_2", "_1", 1, 0, "_1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.present + " present");
        boxes.clear();
        InstallWith(k.present);
        {
            plat::ComPtr<IUnknown> o = Create();
            ASSERT_NE(o.Get(), nullptr);
            IQuorvaneComponentV5Ptr c(o.Get());
            plat::ComPtr<IDispatch> d = Dispatch(o.Get());
            EXPECT_EQ(boxes, std::vector<std::wstring>{Box(k.reportedAtCreation)});
            SetTarget(c);

            // The variant whose file is there: its pins and its code, no box.
            vb::PutIntegerProperty(d.Get(), L"prop_iHWVersion", k.presentVariant);
            SetTarget(c);
            EXPECT_EQ(c.CodeFilename(), PathOf(k.present));
            EXPECT_EQ(c.PinName(0), k.presentVariant == 0 ? L"Reset" : L"CS");
            EXPECT_EQ(c.MacroNames().size(), 3u);
            EXPECT_EQ(c.DefinesCode().find(L"cannot find"), std::wstring::npos);
            EXPECT_EQ(boxes.size(), 1u);

            // Coming to the missing file: one box, however often the host hands over its target.
            boxes.clear();
            vb::PutIntegerProperty(d.Get(), L"prop_iHWVersion", k.missingVariant);
            SetTarget(c);
            SetTarget(c);
            EXPECT_EQ(boxes, std::vector<std::wstring>{Box(k.missing)});
            EXPECT_EQ(c.CodeFilename(), PathOf(k.missing));
            EXPECT_EQ(c.PinCount(), k.missingVariant == 0 ? 1 : 2);
            EXPECT_EQ(c.PinName(0), L"??");
            EXPECT_TRUE(c.HasInitialisation());
            EXPECT_EQ(c.InitialisationCode(), ErrorLine(k.missing));
            EXPECT_EQ(c.DefinesCode(), ErrorLine(k.missing));
            EXPECT_EQ(c.MacroCode(0), ErrorLine(k.missing));
            EXPECT_EQ(boxes.size(), 1u);

            // Back to the file that is there, then to the missing one again: reported again.
            vb::PutIntegerProperty(d.Get(), L"prop_iHWVersion", k.presentVariant);
            EXPECT_EQ(c.InitialisationCode().find(L"cannot find"), std::wstring::npos);
            vb::PutIntegerProperty(d.Get(), L"prop_iHWVersion", k.missingVariant);
            EXPECT_EQ(boxes.size(), 2u);
        }
        CoFreeUnusedLibraries();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}

}  // namespace
