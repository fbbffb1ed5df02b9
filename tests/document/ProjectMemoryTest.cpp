// Project files held in memory: the image is the file a save writes, it opens as the file
// does, and refused images leave the open project as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/ProjectFixture.h"
#include "model/VarManager.h"
#include "platform/sys/Sys.h"
#include "targets/BVPICDevice.h"

namespace fs = std::filesystem;
using namespace qvdoc;

namespace {

void BuildSmallProject(CBrevantoDoc& doc) {
    AddCalculation(*doc.GetFirstMacro(), {L"count = count + 1"});
    doc.GetVarManager().AddVariable(L"count", VAR_BYTE, L"");
    doc.SetProjectTitle(L"In memory");
    doc.NewProgramId();
}

size_t TempFolderEntries() {
    std::error_code ec;
    size_t n = 0;
    for (auto it = fs::directory_iterator(plat::ToUtf8(plat::TempFolder()), ec); !ec && it != fs::directory_iterator();
         ++it)
        ++n;
    return n;
}

}  // namespace

TEST_F(ProjectTest, MemoryImageIsTheSavedFileAndOpensAsItDoes) {
    BuildSmallProject(*doc);
    const fs::path file = dir / "p.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(W(file)));
    const size_t tempEntries = TempFolderEntries();
    const auto image = doc->SaveToMemory();
    EXPECT_EQ(image, ReadBytes(file));
    EXPECT_EQ(TempFolderEntries(), tempEntries) << "the temporary file stays behind";
    EXPECT_EQ(doc->GetPathName(), W(file));
    EXPECT_FALSE(fs::exists(dir / "p.qvf.001")) << "an image is no save";

    CBrevantoDoc other;
    Attach(other);
    other.SetPathName(L"/elsewhere/old.qvf");
    ASSERT_TRUE(other.OpenFromMemory(image)) << plat::ToUtf8(other.GetFileIO().GetLastError());
    EXPECT_EQ(other.GetPathName(), L"");
    EXPECT_FALSE(other.IsModified());
    EXPECT_EQ(other.GetProjectTitle(), L"In memory");
    EXPECT_EQ(other.GetMacroCount(), 1);
    EXPECT_EQ(other.SaveToMemory(), image);
}

TEST_F(ProjectTest, RefusedMemoryImagesLeaveTheOpenProjectAsItWas) {
    BuildSmallProject(*doc);
    const auto image = doc->SaveToMemory();
    ASSERT_FALSE(image.empty());
    const auto before = doc->GetCurrentSnapshot();
    BVPICDevice* chip = doc->GetDevice();

    const fs::path noMainFile = dir / "nomain.qvf";
    {
        constexpr DWORD mode = plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE;
        plat::IStorage* root = nullptr;
        ASSERT_EQ(plat::StgCreateDocfile(W(noMainFile), mode, &root), S_OK);
        plat::IStream* stream = nullptr;
        ASSERT_EQ(root->CreateStream(L"OTHER", mode, &stream), S_OK);
        stream->Release();
        root->Release();
    }
    const fs::path cutMainFile = dir / "cut.qvf";
    auto main = ReadMainStream(noMainFile);  // empty: no MAIN
    EXPECT_TRUE(main.empty());
    {
        const fs::path whole = dir / "whole.qvf";
        ASSERT_TRUE(doc->OnSaveDocument(W(whole)));
        main = ReadMainStream(whole);
        main.resize(main.size() / 2);
        WriteMainStream(cutMainFile, main);
    }
    auto flipped = image;
    for (size_t i = 0; i < 512 && i < flipped.size(); ++i) flipped[i] ^= 0x5A;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"not a compound file", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'i', 'l', 'e'}},
        {"header flipped", flipped},
        {"image cut in half",
         std::vector<std::uint8_t>(image.begin(), image.begin() + static_cast<long>(image.size() / 2))},
        {"no stream MAIN", ReadBytes(noMainFile)},
        {"MAIN cut in half", ReadBytes(cutMainFile)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(doc->OpenFromMemory(c.bytes));
        EXPECT_FALSE(doc->GetFileIO().GetLastError().empty());
        EXPECT_EQ(doc->GetDevice(), chip);
        EXPECT_EQ(doc->GetCurrentSnapshot(), before);
    }
    EXPECT_TRUE(messages.Saw(227)) << "a damaged MAIN is reported as a damaged file";
}
