#include <gtest/gtest.h>

#include <filesystem>
#include <list>

#include "common/TestSupport.h"
#include "platform/archive/Archive.h"
#include "platform/storage/OleStreamFile.h"
#include "platform/storage/Storage.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/FileFunctions.h"

using plat::Archive;
using plat::FileException;
using plat::MemFile;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> Stored(const std::function<void(Archive&)>& write) {
    MemFile mem;
    Archive ar(mem, Archive::store);
    write(ar);
    ar.Close();
    return mem.Data();
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool EndsWith(const std::wstring& text, const std::wstring& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

TEST(FileFunctions, PathTexts) {
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* title;
        const wchar_t* extension;
    } cases[] = {
        {L"C:\\Projects\\demo.qvp", L"C:\\Projects", L"demo", L"qvp"},
        {L"C:\\Projects\\README", L"C:\\Projects", L"", L""},
        {L"C:\\my.dir\\file", L"C:\\my.dir", L"", L"dir\\file"},
        {L"/home/u/a.b.c", L"/home/u", L"a.b", L"c"},
        {L"a/b\\c.d", L"a/b", L"c", L"d"},
        {L"name.txt", L"", L"name", L"txt"},
        {L".hidden", L"", L"", L"hidden"},
        {L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPathFolder(c.path), c.folder) << plat::ToUtf8(c.path);
        EXPECT_EQ(GetPathFileName(c.path), c.title) << plat::ToUtf8(c.path);
        EXPECT_EQ(GetPathExtension(c.path), c.extension) << plat::ToUtf8(c.path);
    }
}

TEST(FileFunctions, FileExtensionOfOpenFiles) {
    qvtest::TempDir dir;
    qvtest::WriteAll(dir / "image.PNG", std::string("x"));
    plat::DiskFile disk;
    ASSERT_TRUE(disk.Open(plat::FromPath(dir / "image.PNG"), plat::DiskFile::modeRead));
    EXPECT_EQ(GetFileExtension(disk), L"PNG");
    EXPECT_EQ(GetFileExtension(MemFile()), L"");

    // A file that cannot tell its name: reported, and no extension.
    struct Nameless : MemFile {
        std::wstring GetFilePath() const override { throw FileException(FileException::hardIO, L"lost"); }
    };
    std::vector<FileException::Cause> reported;
    SetFileErrorReporter([&](const FileException& e) { reported.push_back(e.m_cause); });
    EXPECT_EQ(GetFileExtension(Nameless()), L"");
    SetFileErrorReporter([](const FileException&) {});
    EXPECT_EQ(reported, std::vector<FileException::Cause>{FileException::hardIO});
}

TEST(FileFunctions, DirectoryTestAndTemporaryPath) {
    qvtest::TempDir dir;
    qvtest::WriteAll(dir / "file", std::string("x"));
    EXPECT_TRUE(IsDirectory(plat::FromPath(dir.path())));
    EXPECT_FALSE(IsDirectory(plat::FromPath(dir / "file")));
    EXPECT_FALSE(IsDirectory(plat::FromPath(dir / "missing")));
    EXPECT_FALSE(IsDirectory(L""));
    EXPECT_EQ(GetTempFilePath(L"vantrel.png"), plat::TempFolder() + L"vantrel.png");
    EXPECT_EQ(GetTempFilePath(L""), plat::TempFolder());
}

TEST(FileFunctions, TemporaryFileNames) {
    qvtest::TempDir dir;
    const std::wstring folder = plat::FromPath(dir.path());

    // Unique 0: created, empty, with the extension, a new name each time.
    const std::wstring a = MakeTempFileName(folder, L"KTTXYZ", L"png", 0);
    const std::wstring b = MakeTempFileName(folder + L"/", L"KTT", L"png", 0);
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    for (const auto& name : {a, b}) {
        EXPECT_TRUE(StartsWith(name, folder + L"/KTT")) << plat::ToUtf8(name);
        EXPECT_TRUE(EndsWith(name, L".png")) << plat::ToUtf8(name);
        EXPECT_TRUE(fs::is_regular_file(plat::ToPath(name)));
        EXPECT_EQ(fs::file_size(plat::ToPath(name)), 0u);
    }
    EXPECT_TRUE(EndsWith(MakeTempFileName(folder, L"KTT", L"TmP", 0), L".tmp"));
    const std::wstring inTemp = MakeTempFileName(L"", L"KTT", L"bin", 0);
    EXPECT_TRUE(StartsWith(inTemp, plat::TempFolder() + L"KTT"));
    EXPECT_TRUE(fs::exists(plat::ToPath(inTemp)));

    // A given number: only the name, nothing created.
    EXPECT_EQ(MakeTempFileName(folder, L"KTT", L"png", 0x1A2B), folder + L"/KTT1A2B.tmp");
    EXPECT_FALSE(fs::exists(dir / "KTT1A2B.tmp"));

    // Failures give an empty name.
    EXPECT_EQ(MakeTempFileName(folder + L"/missing", L"KTT", L"png", 0), L"");
    EXPECT_EQ(MakeTempFileName(folder, L"KTT", L"x/../../y", 0), L"");
    EXPECT_EQ(MakeTempFileName(folder, L"../", L"png", 0), L"");
}

TEST(FileFunctions, EnvironmentVariableLimit) {
    const struct {
        size_t length;
        bool kept;
    } cases[] = {{0, true}, {255, true}, {256, false}, {300, false}};
    for (const auto& c : cases) {
        const std::wstring value(c.length, L'v');
        plat::SetEnv(L"QV_FILEFUNCTIONS_TEST", value);
        EXPECT_EQ(ReadEnvironmentVariable(L"QV_FILEFUNCTIONS_TEST"), c.kept ? value : L"") << c.length;
    }
    // Counted in UTF-16 units: 128 characters outside the BMP are 256 units.
    plat::SetEnv(L"QV_FILEFUNCTIONS_TEST", std::wstring(128, L'\U0001F600'));
    EXPECT_EQ(ReadEnvironmentVariable(L"QV_FILEFUNCTIONS_TEST"), L"");
    plat::UnsetEnv(L"QV_FILEFUNCTIONS_TEST");
    EXPECT_EQ(ReadEnvironmentVariable(L"QV_FILEFUNCTIONS_TEST"), L"");
}

TEST(FileFunctions, CompoundFileRoundTripAndCauses) {
    qvtest::TempDir dir;
    const std::wstring path = plat::FromPath(dir / "macro.qvm");
    plat::OleStreamFile* file = nullptr;
    plat::IStorage* storage = nullptr;
    plat::IStream* stream = nullptr;
    FileException error;
    ASSERT_EQ(CreateCompoundFile(path, &error, file, storage, stream), S_OK);
    {
        Archive ar(*file, Archive::store);
        ar << DWORD{42} << std::wstring(L"exported");
        ar.Close();
    }
    EXPECT_EQ(CloseCompoundFile(file, storage, stream), S_OK);

    ASSERT_EQ(OpenCompoundFile(path, &error, file, storage, stream), S_OK);
    {
        Archive ar(*file, Archive::load);
        DWORD version = 0;
        std::wstring text;
        ar >> version >> text;
        EXPECT_EQ(version, 42u);
        EXPECT_EQ(text, L"exported");
    }
    EXPECT_EQ(CloseCompoundFile(file, storage, stream), S_OK);

    // A compound file without "MAIN", and a file that is none.
    {
        plat::IStorage* other = nullptr;
        ASSERT_EQ(plat::StgCreateDocfile(plat::FromPath(dir / "nomain.qvp"),
                                         plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE, &other),
                  S_OK);
        other->Release();
    }
    qvtest::WriteAll(dir / "text.qvp", std::string("plain text"));

    const struct {
        const char* name;
        HRESULT status;
        FileException::Cause cause;
    } opens[] = {
        {"missing.qvp", STG_E_FILENOTFOUND, FileException::fileNotFound},
        {"text.qvp", STG_E_FILEALREADYEXISTS, FileException::accessDenied},
        {"nomain.qvp", STG_E_FILENOTFOUND, FileException::genericException},
    };
    for (const auto& c : opens) {
        error = FileException();
        EXPECT_EQ(OpenCompoundFile(plat::FromPath(dir / c.name), &error, file, storage, stream), c.status) << c.name;
        EXPECT_EQ(error.m_cause, c.cause) << c.name;
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(storage, nullptr);
        EXPECT_EQ(stream, nullptr);
    }
    error = FileException();
    EXPECT_EQ(CreateCompoundFile(plat::FromPath(dir / "no/such/folder.qvp"), &error, file, storage, stream),
              STG_E_PATHNOTFOUND);
    EXPECT_EQ(error.m_cause, FileException::accessDenied);
    EXPECT_EQ(CloseCompoundFile(nullptr, nullptr, nullptr), S_OK);
}

TEST(FileFunctions, PenBrushAndFontLayouts) {
    LOGPEN pen{0x12345678, POINT{-2, 3}, 0x00FF8040};
    LOGBRUSH brush{1, 0x00123456, 0xAABBCCDD};
    LOGFONT font;
    font.lfHeight = -13;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfCharSet = 0xEE;
    font.lfPitchAndFamily = 0x22;
    std::wcsncpy(font.lfFaceName, L"Tahoma", LF_FACESIZE);

    const auto penBytes = Stored([&](Archive& ar) { SerializeLogPen(ar, pen); });
    EXPECT_EQ(penBytes, (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0x40,
                                                   0x80, 0xFF, 0x00}));
    const auto brushBytes = Stored([&](Archive& ar) { SerializeLogBrush(ar, brush); });
    EXPECT_EQ(brushBytes, (std::vector<std::uint8_t>{1, 0, 0, 0, 0x56, 0x34, 0x12, 0, 0xDD, 0xCC, 0xBB, 0xAA}));
    const auto fontBytes = Stored([&](Archive& ar) { SerializeLogFont(ar, font); });
    ASSERT_EQ(fontBytes.size(), 28u + 4u + 12u);
    EXPECT_EQ(std::vector<std::uint8_t>(fontBytes.begin(), fontBytes.begin() + 4),
              (std::vector<std::uint8_t>{0xF3, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(std::vector<std::uint8_t>(fontBytes.begin() + 20, fontBytes.begin() + 32),
              (std::vector<std::uint8_t>{1, 0, 0, 0xEE, 0, 0, 0, 0x22, 0xFF, 0xFE, 0xFF, 6}));

    // Round trips.
    MemFile mem{std::vector<std::uint8_t>(penBytes)};
    Archive penIn(mem, Archive::load);
    LOGPEN pen2;
    SerializeLogPen(penIn, pen2);
    EXPECT_EQ(pen2.lopnStyle, pen.lopnStyle);
    EXPECT_EQ(pen2.lopnWidth, pen.lopnWidth);
    EXPECT_EQ(pen2.lopnColor, pen.lopnColor);
    MemFile fontMem{std::vector<std::uint8_t>(fontBytes)};
    Archive fontIn(fontMem, Archive::load);
    LOGFONT font2;
    SerializeLogFont(fontIn, font2);
    EXPECT_TRUE(IsSameLogFont(font, font2));

    // A pen cut inside its width point.
    MemFile shortPen(std::vector<std::uint8_t>(penBytes.begin(), penBytes.begin() + 9));
    Archive shortIn(shortPen, Archive::load);
    EXPECT_THROW(SerializeLogPen(shortIn, pen2), plat::ArchiveException);
}

TEST(FileFunctions, FontFaceNames) {
    LOGFONT a, b;
    std::wcsncpy(a.lfFaceName, L"Arial", LF_FACESIZE);
    std::wcsncpy(b.lfFaceName, L"arial", LF_FACESIZE);
    EXPECT_FALSE(IsSameLogFont(a, b));
    b.lfFaceName[0] = L'A';
    EXPECT_TRUE(IsSameLogFont(a, b));
    b.lfQuality = 5;
    EXPECT_FALSE(IsSameLogFont(a, b));

    // Stored names longer than the field are cut to 31 UTF-16 units, never inside a pair.
    const struct {
        std::wstring stored;
        std::wstring loaded;
    } cases[] = {
        {std::wstring(31, L'f'), std::wstring(31, L'f')},
        {std::wstring(40, L'f'), std::wstring(31, L'f')},
        {std::wstring(30, L'f') + L"\U0001F600", std::wstring(30, L'f')},
        {std::wstring(29, L'f') + L"\U0001F600x", std::wstring(29, L'f') + L"\U0001F600"},
        {L"Cut\0here", L"Cut"},
    };
    for (const auto& c : cases) {
        const auto bytes = Stored([&](Archive& ar) {
            LOGFONT f;
            SerializeLogFont(ar, f);  // the numbers
        });
        // Replace the empty face name (FF FE FF 00) by the stored one.
        auto record = std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 28);
        const auto face = Stored([&](Archive& ar) { ar << c.stored; });
        record.insert(record.end(), face.begin(), face.end());
        MemFile mem(std::move(record));
        Archive in(mem, Archive::load);
        LOGFONT f;
        std::fill(std::begin(f.lfFaceName), std::end(f.lfFaceName), L'#');
        SerializeLogFont(in, f);
        EXPECT_EQ(std::wstring(f.lfFaceName), c.loaded) << c.stored.size();
        EXPECT_EQ(f.lfFaceName[LF_FACESIZE - 1], L'\0');
    }
}

TEST(FileFunctions, EmbeddedFileNoFileRecord) {
    qvtest::TempDir dir;
    // An unreadable file (missing here; a folder likewise) stores as 13 bytes: two empty
    // strings, length 1 and the filler byte.
    const std::vector<std::uint8_t> record = {0xFF, 0xFE, 0xFF, 0x00, 0xFF, 0xFE, 0xFF,
                                              0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    for (const fs::path& unreadable : {dir / "missing.png", dir.path()}) {
        std::wstring path = plat::FromPath(unreadable);
        EXPECT_EQ(Stored([&](Archive& ar) { SerializeEmbeddedFile(ar, path, false); }), record);
    }
    for (bool keepName : {false, true}) {
        MemFile mem{std::vector<std::uint8_t>(record)};
        Archive ar(mem, Archive::load);
        std::wstring path = L"unchanged";
        SerializeEmbeddedFile(ar, path, keepName);
        EXPECT_EQ(path, L"unchanged");
        EXPECT_EQ(ar.GetRemaining(), 0u);
    }
}

TEST(FileFunctions, EmbeddedFileRoundTrips) {
    qvtest::TempDir dir;
    const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(70000, 'p');
    qvtest::WriteAll(dir / "picture.png", picture);
    qvtest::WriteAll(dir / "one.bin", std::string("Z"));

    auto store = [&](const char* name) {
        std::wstring path = plat::FromPath(dir / name);
        return Stored([&](Archive& ar) { SerializeEmbeddedFile(ar, path, false); });
    };
    auto load = [](const std::vector<std::uint8_t>& bytes, bool keepName) {
        MemFile mem{std::vector<std::uint8_t>(bytes)};
        Archive ar(mem, Archive::load);
        std::wstring path = L"before";
        SerializeEmbeddedFile(ar, path, keepName);
        return path;
    };
    auto contents = [](const std::wstring& path) {
        const auto v = qvtest::ReadAll(plat::ToPath(path));
        return std::string(v.begin(), v.end());
    };

    const auto stored = store("picture.png");
    // Name, extension, length, bytes.
    ASSERT_EQ(stored.size(), 4u + 22u + 4u + 6u + 4u + picture.size());
    EXPECT_EQ(stored[26], 0xFF);
    EXPECT_EQ(stored[29], 3);  // "png"

    const std::wstring fresh = load(stored, false);
    EXPECT_TRUE(StartsWith(fresh, plat::TempFolder() + L"KTT")) << plat::ToUtf8(fresh);
    EXPECT_TRUE(EndsWith(fresh, L".png"));
    EXPECT_EQ(contents(fresh), picture);
    EXPECT_NE(load(stored, false), fresh);

    // Keeping the name overwrites a file of that name in the temporary folder.
    qvtest::WriteAll(plat::ToPath(GetTempFilePath(L"picture.png")), std::string("old"));
    EXPECT_EQ(load(stored, true), GetTempFilePath(L"picture.png"));
    EXPECT_EQ(contents(GetTempFilePath(L"picture.png")), picture);

    // A real one-byte file is not the no-file record: it has a name.
    const std::wstring one = load(store("one.bin"), true);
    EXPECT_EQ(one, GetTempFilePath(L"one.bin"));
    EXPECT_EQ(contents(one), "Z");
}

TEST(FileFunctions, EmbeddedFileNamesStayInTheTemporaryFolder) {
    auto record = [](const std::wstring& name, const std::wstring& extension, const std::string& data) {
        return Stored([&](Archive& ar) {
            ar << name << extension << static_cast<DWORD>(data.size());
            ar.Write(data.data(), data.size());
        });
    };
    using namespace std::string_literals;
    const struct {
        std::wstring name;
        std::wstring extension;
        const wchar_t* keptAs;  // null: a new KTT name
    } cases[] = {
        {L"../../escape.txt", L"txt", L"escape.txt"},
        {L"C:\\Users\\me\\logo.bmp", L"bmp", L"logo.bmp"},
        {L"/etc/passwd", L"", L"passwd"},
        {L"..", L"", nullptr},
        {L"dir/", L"x", nullptr},
        {L"nul\0name"s, L"x", nullptr},
    };
    for (const auto& c : cases) {
        MemFile mem{record(c.name, c.extension, "data")};
        Archive ar(mem, Archive::load);
        std::wstring path;
        SerializeEmbeddedFile(ar, path, true);
        const fs::path written = plat::ToPath(path);
        EXPECT_EQ(written.parent_path(), plat::ToPath(plat::TempFolder()).parent_path()) << plat::ToUtf8(path);
        if (c.keptAs) {
            EXPECT_EQ(written.filename(), plat::ToPath(c.keptAs)) << plat::ToUtf8(path);
        } else {
            EXPECT_TRUE(StartsWith(written.filename().wstring(), L"KTT")) << plat::ToUtf8(path);
        }
        EXPECT_EQ(qvtest::ReadAll(written).size(), 4u);
    }

    // A stored extension cannot lead elsewhere either.
    MemFile mem{record(L"x", L"a/../../b", "data")};
    Archive ar(mem, Archive::load);
    std::wstring path;
    SerializeEmbeddedFile(ar, path, false);
    EXPECT_TRUE(EndsWith(path, L".b")) << plat::ToUtf8(path);
    EXPECT_TRUE(StartsWith(path, plat::TempFolder() + L"KTT"));
}

TEST(FileFunctions, EmbeddedFileLengthBeyondTheData) {
    // A length of 4 GiB - 1 with four bytes behind it: refused before anything is allocated.
    auto bytes = Stored([](Archive& ar) { ar << std::wstring(L"a.bin") << std::wstring(L"bin") << DWORD{0xFFFFFFFF}; });
    bytes.insert(bytes.end(), {1, 2, 3, 4});
    MemFile mem(std::move(bytes));
    Archive ar(mem, Archive::load);
    std::wstring path = L"before";
    try {
        SerializeEmbeddedFile(ar, path, false);
        ADD_FAILURE() << "no exception";
    } catch (const plat::ArchiveException& e) {
        EXPECT_EQ(e.m_cause, plat::ArchiveException::endOfFile);
    }
    EXPECT_EQ(path, L"before");
}

TEST(FileFunctions, ListCopies) {
    int a = 1, b = 2;
    std::list<int*> source{&a, &b, &a};
    std::list<int*> dest{&b};
    CopyObList(dest, source);
    EXPECT_EQ(dest, source);
    EXPECT_EQ(dest.front(), &a);  // shared, not copied
    CopyObList(dest, dest);
    EXPECT_EQ(dest.size(), 3u);

    std::list<std::wstring> strings{L"x", L"y"};
    std::list<std::wstring> copy{L"old"};
    CopyStringList(copy, strings);
    EXPECT_EQ(copy, strings);
    strings.front() = L"changed";
    EXPECT_EQ(copy.front(), L"x");
}
