/*
 * Checks the compound-file layer from end to end: most tests write a file into a temporary folder,
 * release its root so that it reaches the disk, then open it again and compare statuses, sizes and
 * bytes. Deterministic byte patterns let a reader recompute what a writer stored, and a small
 * reference holder fixes the moment at which each storage or stream is let go. That order matters,
 * because an open element or file refuses a second opening and releasing a root reverts its
 * children. Further tests feed in truncated, overwritten and hand-built images, run archives over
 * streams, and exchange files with Python's olefile.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

#include "common/TestSupport.h"
#include "platform/archive/Archive.h"
#include "platform/storage/OleStreamFile.h"
#include "platform/storage/Storage.h"
#include "platform/text/Text.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// One mode serves both new files and new elements. With STGM_CREATE an existing target is
// replaced; without it the tests expect STG_E_FILEALREADYEXISTS.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;  // 0x1012
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;                       // 0x10

// Holds one reference and releases it.
template <class T>
class Ref {
public:
    Ref() = default;
    ~Ref() { reset(); }
    // Copying is forbidden because two holders of one pointer would each release it, one time more
    // than it was acquired.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    // Lets go of the held reference before handing out the address, so one holder can serve many
    // calls without a leak. The old object is gone even if the call then fails, since the argument
    // is evaluated first.
    T** out() {
        reset();
        return &m_p;
    }
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void reset() {
        if (m_p) m_p->Release();
        m_p = nullptr;
    }

private:
    T* m_p = nullptr;
};

// Byte i depends on its index and the seed, so shifted or swapped data shows up. The i >> 8 term
// makes 256-byte blocks differ: with seed 1, byte 0 is 7 and byte 256 is 8, where without the term
// both would be 7.
std::vector<std::uint8_t> Pattern(size_t n, unsigned seed) {
    std::vector<std::uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    return v;
}

// Replaces an element of that name if there is one. The stream is released on return, so the
// caller can open the name again at once. A failed ASSERT leaves only this helper; the calling
// test goes on.
void PutStream(IStorage* stg, const std::wstring& name, const std::vector<std::uint8_t>& bytes) {
    Ref<IStream> s;
    ASSERT_EQ(stg->CreateStream(name, kCreate, s.out()), S_OK) << ToUtf8(name);
    ULONG written = 0;
    ASSERT_EQ(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    EXPECT_EQ(written, bytes.size());
}

// Takes the size from Stat, then expects a single Read to deliver all of it. It returns a value,
// so gtest's ASSERT macros cannot be used here; a stream that does not open is recorded as a
// failure and gives an empty vector.
std::vector<std::uint8_t> GetStream(IStorage* stg, const std::wstring& name) {
    Ref<IStream> s;
    EXPECT_EQ(stg->OpenStream(name, kRead, s.out()), S_OK) << ToUtf8(name);
    if (!s) return {};
    STATSTG st;
    EXPECT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
    std::vector<std::uint8_t> out(st.cbSize);
    ULONG got = 0;
    EXPECT_EQ(s->Read(out.data(), static_cast<ULONG>(out.size()), &got), S_OK);
    EXPECT_EQ(got, out.size());
    return out;
}

// The children by name; empty (with *status set) when they cannot be listed.
std::map<std::wstring, STATSTG> Children(IStorage* stg, HRESULT* status = nullptr) {
    // Keys are the stored spellings and the map compares them with regard to case. Callers index
    // it with [], which adds a default entry for a missing name, so they check size() before they
    // look names up.
    std::map<std::wstring, STATSTG> result;
    Ref<IEnumSTATSTG> e;
    const HRESULT hr = stg->EnumElements(e.out());
    if (status)
        *status = hr;
    else
        EXPECT_EQ(hr, S_OK);
    if (FAILED(hr)) return result;
    STATSTG item;
    // Asks for one element at a time; any status but S_OK, or a count other than one, ends the
    // walk.
    ULONG fetched = 0;
    while (e->Next(1, &item, &fetched) == S_OK && fetched == 1) result[item.pwcsName] = item;
    return result;
}

// {C5A410B9-AFEA-4F62-B6D1-78B244980168}
const GUID kClsid = {0xC5A410B9, 0xAFEA, 0x4F62, {0xB6, 0xD1, 0x78, 0xB2, 0x44, 0x98, 0x01, 0x68}};

// A project-shaped file: MAIN, two component storages (one nested), streams of sizes
// on both sides of the small-stream threshold.
void WriteSample(const fs::path& file) {
    // There is no Commit here: the file is written when the root is released. The root is declared
    // first and so destroyed last, after the component storages in their inner scopes.
    Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(FromPath(file), kCreate, root.out()), S_OK);
    PutStream(root.get(), L"MAIN", Pattern(300, 1));
    {
        Ref<IStorage> comp;
        ASSERT_EQ(root->CreateStorage(L"BVCOMPSTG1", kCreate, comp.out()), S_OK);
        ASSERT_EQ(comp->SetClass(kClsid), S_OK);
        PutStream(comp.get(), L"Contents", Pattern(5000, 2));
        PutStream(comp.get(), L"Empty", {});
        Ref<IStorage> inner;
        ASSERT_EQ(comp->CreateStorage(L"Inner", kCreate, inner.out()), S_OK);
        // 4096 is the smallest size kept in ordinary sectors; anything shorter goes into the
        // small-stream area, as MAIN with its 300 bytes does. The accented name also gives the
        // case-insensitive lookup something beyond ASCII to match.
        PutStream(inner.get(), L"\u00c9t\u00e9", Pattern(4096, 3));
    }
    {
        Ref<IStorage> comp;
        // Left without children, so that an empty storage is also written and listed.
        ASSERT_EQ(root->CreateStorage(L"BVCOMPSTG2", kCreate, comp.out()), S_OK);
    }
}

}  // namespace

TEST(Storage, CreateOpenEnumerateAndReadBack) {
    qvtest::TempDir dir;
    const fs::path file = dir / "project.qvp";
    WriteSample(file);

    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(FromPath(file), kRead, root.out()), S_OK);
    auto top = Children(root.get());
    // Only direct children count: MAIN and the two components. Contents, Empty and Inner belong to
    // BVCOMPSTG1.
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[L"MAIN"].type, STGTY_STREAM);
    EXPECT_EQ(top[L"MAIN"].cbSize, 300u);
    EXPECT_EQ(top[L"BVCOMPSTG1"].type, STGTY_STORAGE);
    EXPECT_EQ(top[L"BVCOMPSTG1"].clsid, kClsid);
    EXPECT_EQ(top[L"BVCOMPSTG2"].type, STGTY_STORAGE);

    // Names are found without regard to case; the stored spelling is reported.
    EXPECT_EQ(GetStream(root.get(), L"main"), Pattern(300, 1));
    Ref<IStorage> comp;
    ASSERT_EQ(root->OpenStorage(L"bvcompstg1", kRead, comp.out()), S_OK);
    STATSTG st;
    ASSERT_EQ(comp->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(st.pwcsName, L"BVCOMPSTG1");
    EXPECT_EQ(st.clsid, kClsid);
    EXPECT_EQ(GetStream(comp.get(), L"CONTENTS"), Pattern(5000, 2));
    EXPECT_TRUE(GetStream(comp.get(), L"Empty").empty());
    Ref<IStorage> inner;
    ASSERT_EQ(comp->OpenStorage(L"inner", kRead, inner.out()), S_OK);
    EXPECT_EQ(GetStream(inner.get(), L"\u00c9T\u00c9"), Pattern(4096, 3));

    // Random access inside a large stream.
    Ref<IStream> s;
    ASSERT_EQ(comp->OpenStream(L"Contents", kRead, s.out()), S_OK);
    std::uint64_t pos = 0;
    // Ten bytes before the end of 5000 is position 4990. The read below asks for 16 bytes and gets
    // the 10 that are left; a short read at the end still returns S_OK.
    ASSERT_EQ(s->Seek(-10, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos, 4990u);
    std::uint8_t tail[16];
    ULONG got = 0;
    ASSERT_EQ(s->Read(tail, sizeof tail, &got), S_OK);
    ASSERT_EQ(got, 10u);
    const auto expected = Pattern(5000, 2);
    EXPECT_TRUE(std::equal(tail, tail + 10, expected.begin() + 4990));
    EXPECT_EQ(s->Seek(-1, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
}

TEST(Storage, ElementStatuses) {
    qvtest::TempDir dir;
    const fs::path file = dir / "a.qvm";
    Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(FromPath(file), kCreate, root.out()), S_OK);
    PutStream(root.get(), L"Main", Pattern(10, 4));
    Ref<IStorage> sub;
    ASSERT_EQ(root->CreateStorage(L"Sub", kCreate, sub.out()), S_OK);
    // Released so that the element is closed: further down it is replaced by a stream of the same
    // name, which an open element would refuse with STG_E_ACCESSDENIED.
    sub.reset();

    Ref<IStream> s;
    Ref<IStorage> g;
    // The calls run while the array is being initialised, from top to bottom, and the struct keeps
    // their results; the loop afterwards only compares. A case may therefore rely on the state
    // left by those above it.
    struct Case {
        const char* what;
        HRESULT got;
        HRESULT want;
    };
    // 31 units is the longest name allowed, as the directory entry has room for 32 including the
    // terminating zero.
    const std::wstring name31(31, L'n');
    // With a 32-bit wchar_t this string has only 31 elements, so a check on its length() would let
    // it pass. The last character takes two UTF-16 units, which makes 30 + 2 = 32, one too many.
    const std::wstring nonBmp30 = std::wstring(30, L'n') + L"\U0001F600";  // 32 UTF-16 units
    const Case cases[] = {
        {"same name in other case", root->CreateStream(L"MAIN", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, s.out()),
         STG_E_FILEALREADYEXISTS},
        {"missing stream", root->OpenStream(L"Nothing", kRead, s.out()), STG_E_FILENOTFOUND},
        {"stream opened as storage", root->OpenStorage(L"main", kRead, g.out()), STG_E_FILENOTFOUND},
        {"storage opened as stream", root->OpenStream(L"SUB", kRead, s.out()), STG_E_FILENOTFOUND},
        {"empty name", root->CreateStream(L"", kCreate, s.out()), STG_E_INVALIDNAME},
        {"32 units", root->CreateStream(name31 + L"x", kCreate, s.out()), STG_E_INVALIDNAME},
        {"surrogate pair counts twice", root->CreateStream(nonBmp30, kCreate, s.out()), STG_E_INVALIDNAME},
        {"slash", root->CreateStream(L"a/b", kCreate, s.out()), STG_E_INVALIDNAME},
        {"backslash", root->CreateStorage(L"a\\b", kCreate, g.out()), STG_E_INVALIDNAME},
        {"bang", root->OpenStream(L"a!b", kRead, s.out()), STG_E_INVALIDNAME},
        {"colon", root->CreateStream(L"c:", kCreate, s.out()), STG_E_INVALIDNAME},
        {"not exclusive", root->CreateStream(L"x", STGM_CREATE | STGM_READWRITE | STGM_SHARE_DENY_WRITE, s.out()),
         STG_E_INVALIDFLAG},
        {"create read-only", root->CreateStream(L"x", STGM_READ | STGM_SHARE_EXCLUSIVE, s.out()), STG_E_INVALIDFLAG},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // Every call above that was given s had to fail, and a failed call must leave the pointer
    // null.
    EXPECT_FALSE(s);

    // A 31-unit name is fine; an element already open cannot be opened or replaced.
    ASSERT_EQ(root->CreateStream(name31, kCreate, s.out()), S_OK);
    // The stream is still held by s at this point, which is what makes the next two calls fail.
    // After s.reset() the same opening succeeds.
    Ref<IStream> again;
    EXPECT_EQ(root->OpenStream(name31, kRead, again.out()), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->CreateStream(name31, kCreate, again.out()), STG_E_ACCESSDENIED);
    s.reset();
    EXPECT_EQ(root->OpenStream(name31, kRead, again.out()), S_OK);
    again.reset();

    // STGM_CREATE replaces an element, even one of the other kind.
    ASSERT_EQ(root->CreateStream(L"SUB", kCreate, s.out()), S_OK);
    s.reset();
    // The lookup uses the new spelling: the entry that replaced Sub carries the name it was
    // created with.
    EXPECT_EQ(Children(root.get())[L"SUB"].type, STGTY_STREAM);
    // Writes the file and ends the exclusive hold on it. Otherwise the calls below would meet a
    // file that is still open and not the conditions they are meant to test.
    root.reset();

    // Without STGM_CREATE an existing file is refused; opening wants read access only.
    EXPECT_EQ(StgCreateDocfile(FromPath(file), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, root.out()),
              STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(StgOpenStorage(FromPath(file), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, root.out()), STG_E_INVALIDFLAG);
    ASSERT_EQ(StgOpenStorage(FromPath(file), kRead, root.out()), S_OK);
    // A root opened for reading refuses new elements, writable openings of existing ones and a
    // change of class, all with STG_E_ACCESSDENIED. The read at the end shows that the refusals
    // did no harm to the contents.
    EXPECT_EQ(root->CreateStream(L"New", kCreate, s.out()), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->CreateStorage(L"New", kCreate, g.out()), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->OpenStream(L"Main", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, s.out()), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->SetClass(kClsid), STG_E_ACCESSDENIED);
    EXPECT_EQ(GetStream(root.get(), L"MAIN"), Pattern(10, 4));
}

TEST(Storage, OpenFailuresGiveStatuses) {
    qvtest::TempDir dir;
    qvtest::WriteAll(dir / "text.qvp", std::string("not a compound file at all"));
    qvtest::WriteAll(dir / "empty.qvp", std::string());
    // Has the right eight signature bytes and only zeros after them, so it is recognised as a
    // compound file and must then be refused as corrupt. The two files above fail earlier, at the
    // signature.
    std::string fakeHeader(600, '\0');
    fakeHeader.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    qvtest::WriteAll(dir / "header-only.qvp", fakeHeader);
    fs::create_directory(dir / "folder.qvp");

    // Each status tells the caller something different: a missing file in an existing folder is
    // not the same as a missing folder, and a file without the signature, even an empty one,
    // reports STG_E_FILEALREADYEXISTS, not corruption.
    const struct {
        const char* name;
        HRESULT want;
    } cases[] = {
        {"missing.qvp", STG_E_FILENOTFOUND},       {"no-such-folder/missing.qvp", STG_E_PATHNOTFOUND},
        {"text.qvp", STG_E_FILEALREADYEXISTS},     {"empty.qvp", STG_E_FILEALREADYEXISTS},
        {"header-only.qvp", STG_E_DOCFILECORRUPT}, {"folder.qvp", STG_E_ACCESSDENIED},
    };
    for (const auto& c : cases) {
        Ref<IStorage> root;
        EXPECT_EQ(StgOpenStorage(FromPath(dir / c.name), kRead, root.out()), c.want) << c.name;
        EXPECT_FALSE(root) << c.name;
    }
    Ref<IStorage> root;
    EXPECT_EQ(StgCreateDocfile(FromPath(dir / "no-such-folder/new.qvp"), kCreate, root.out()), STG_E_PATHNOTFOUND);
    EXPECT_EQ(StgCreateDocfile(FromPath(dir / "folder.qvp"), kCreate, root.out()), STG_E_ACCESSDENIED);
}

// Archives read a few bytes at a time and may seek: pieces of every size, seeks back into
// bytes read before and reads running over the end give exactly the stream's bytes.
TEST(Storage, PiecewiseReadsAndSeeksGiveTheStreamsBytes) {
    qvtest::TempDir dir;
    const fs::path file = dir / "pieces.qvp";
    // One stream on each side of the 4096-byte threshold, because short and long streams are
    // stored differently and both must survive the same reads.
    const auto big = Pattern(200000, 5);
    const auto small = Pattern(3000, 6);
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(FromPath(file), kCreate, root.out()), S_OK);
        PutStream(root.get(), L"MAIN", big);
        PutStream(root.get(), L"Small", small);
    }
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(FromPath(file), kRead, root.out()), S_OK);
    for (const auto* expected : {&big, &small}) {
        Ref<IStream> s;
        ASSERT_EQ(root->OpenStream(expected == &big ? L"MAIN" : L"Small", kRead, s.out()), S_OK);
        const size_t size = expected->size();
        // Consecutive pieces of 1, 3, 7, 1000 and 70000 bytes over the whole stream.
        std::vector<std::uint8_t> whole;
        const size_t pieces[] = {1, 3, 7, 1000, 70000};
        // The piece sizes repeat until the stream is used up. For the 3000-byte stream the first
        // four take 1011 bytes, so the request for 70000 returns the remaining 1989.
        for (size_t i = 0; whole.size() < size; ++i) {
            std::vector<std::uint8_t> buf(pieces[i % 5]);
            ULONG got = 0;
            ASSERT_EQ(s->Read(buf.data(), static_cast<ULONG>(buf.size()), &got), S_OK);
            // Without this check a read that returned nothing before the end would keep the loop
            // running for ever.
            ASSERT_GT(got, 0u);
            whole.insert(whole.end(), buf.begin(), buf.begin() + got);
        }
        EXPECT_EQ(whole, *expected);
        // Seeks back, into the middle and past the end.
        struct Step {
            std::int64_t to;
            ULONG count, expect;
        };
        // The last step reads a large block from far back. For 200000 bytes it starts at 130000
        // and gets the full 65536; for 3000 bytes the start would be negative, so it uses 1 and
        // expects the 2999 bytes that follow.
        const Step steps[] = {
            {0, 5, 5},
            {static_cast<std::int64_t>(size / 2), 100, 100},
            {10, 4, 4},
            {static_cast<std::int64_t>(size) - 5, 10, 5},
            {static_cast<std::int64_t>(size) + 10, 4, 0},
            {static_cast<std::int64_t>(size) - 70000 > 0 ? static_cast<std::int64_t>(size) - 70000 : 1, 65536,
             65536 < size - 1 ? 65536 : static_cast<ULONG>(size - 1)}};
        for (const Step& step : steps) {
            std::uint64_t pos = 0;
            ASSERT_EQ(s->Seek(step.to, STREAM_SEEK_SET, &pos), S_OK);
            std::vector<std::uint8_t> buf(step.count);
            // Starts at a value that no step expects, so a Read that leaves the count alone is
            // caught, also in the step past the end where 0 is wanted.
            ULONG got = 99;
            ASSERT_EQ(s->Read(buf.data(), step.count, &got), S_OK);
            ASSERT_EQ(got, step.expect) << step.to;
            // Compared only when something was read: the step past the end has a start beyond the
            // expected vector, and even forming that iterator would be undefined.
            if (got) EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + got, expected->begin() + step.to)) << step.to;
            // A move by zero only reports the position. It must have advanced by the bytes
            // delivered, not by those requested; past the end it stays at size + 10.
            ASSERT_EQ(s->Seek(0, STREAM_SEEK_CUR, &pos), S_OK);
            EXPECT_EQ(pos, static_cast<std::uint64_t>(step.to) + got);
        }
    }
}

TEST(Storage, DamagedFilesNeverCrash) {
    qvtest::TempDir dir;
    const fs::path good = dir / "good.qvp";
    WriteSample(good);
    const auto bytes = qvtest::ReadAll(good);
    // Keeps the cuts below meaningful: each one then removes something and lies inside the file.
    ASSERT_GT(bytes.size(), 4096u);

    // Every element that opens reads either its bytes or an error status.
    auto exercise = [](IStorage* stg, auto& self, int depth) -> void {
        // A damaged directory could lead a storage back to itself, so the descent is bounded. The
        // undamaged sample is only two storages deep. The lambda receives itself as an argument
        // because it cannot refer to its own name.
        if (depth > 8) return;
        HRESULT listed;
        const auto children = Children(stg, &listed);
        EXPECT_TRUE(listed == S_OK || listed == STG_E_DOCFILECORRUPT);
        for (const auto& [name, st] : children) {
            if (st.type == STGTY_STREAM) {
                Ref<IStream> s;
                if (stg->OpenStream(name, kRead, s.out()) != S_OK) continue;
                // One byte more than the stated size, so the read has to meet the end of the
                // stream and an empty stream still gets a buffer. The count may never exceed the
                // stated size.
                std::vector<std::uint8_t> buf(st.cbSize + 1);
                ULONG got = 0;
                const HRESULT hr = s->Read(buf.data(), static_cast<ULONG>(buf.size()), &got);
                EXPECT_TRUE(hr == S_OK || hr == STG_E_DOCFILECORRUPT);
                EXPECT_LE(got, st.cbSize);
            } else {
                Ref<IStorage> sub;
                if (stg->OpenStorage(name, kRead, sub.out()) == S_OK) self(sub.get(), self, depth + 1);
            }
        }
    };

    std::vector<std::vector<std::uint8_t>> damaged;
    // The cuts fall inside the signature, just before and at the end of the 512-byte header, after
    // the first sector, halfway, and one sector or one byte short of the whole.
    for (size_t cut : {size_t{0}, size_t{7}, size_t{511}, size_t{512}, size_t{1024}, bytes.size() / 2,
                       bytes.size() - 512, bytes.size() - 1})
        damaged.emplace_back(bytes.begin(), bytes.begin() + cut);
    // Overwrite each 512-byte sector in turn with 0xFF, then with a self-referring pattern.
    for (size_t off = 0; off + 512 <= bytes.size(); off += 512) {
        // Starts from the undamaged bytes every time, so each image has one bad sector only. The
        // header is the first block to be hit.
        auto v = bytes;
        std::fill(v.begin() + off, v.begin() + off + 512, 0xFF);
        damaged.push_back(v);
        // Every four-byte value in the sector becomes 1 in little-endian order. In the allocation
        // table this makes every entry name sector 1 as the next one, so a chain that is followed
        // without a guard never ends.
        for (size_t i = off; i < off + 512; i += 4) v[i] = 1, v[i + 1] = v[i + 2] = v[i + 3] = 0;
        damaged.push_back(std::move(v));
    }
    // From memory and from a file (read where it is needed) alike, with the same status.
    const fs::path file = dir / "damaged.qvp";
    for (size_t i = 0; i < damaged.size(); ++i) {
        Ref<IStorage> root;
        // The status from memory is the reference for the file below. Both holders live inside the
        // loop body, so the shared path is closed again before the next image is written to it.
        const HRESULT hr = StgOpenStorageOnMemory(damaged[i], root.out());
        qvtest::WriteAll(file, std::string(damaged[i].begin(), damaged[i].end()));
        Ref<IStorage> fromFile;
        EXPECT_EQ(StgOpenStorage(FromPath(file), kRead, fromFile.out()), hr) << i;
        if (FAILED(hr)) {
            EXPECT_TRUE(hr == STG_E_FILEALREADYEXISTS || hr == STG_E_DOCFILECORRUPT) << i;
            continue;
        }
        exercise(root.get(), exercise, 0);
        if (fromFile) exercise(fromFile.get(), exercise, 0);
    }
}

// An open file is read where it is needed: a file put at its path meanwhile (a save's
// rename) changes nothing of what the open one reads.
TEST(Storage, AnOpenFileReadsItsOwnBytesAfterItsPathIsReplaced) {
    qvtest::TempDir dir;
    const fs::path file = dir / "open.qvp";
    const fs::path other = dir / "other.qvp";
    WriteSample(file);
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(FromPath(other), kCreate, root.out()), S_OK);
        // The replacement also has a MAIN, but with other bytes and another size, so a read that
        // went to the new file could not go unnoticed.
        PutStream(root.get(), L"MAIN", Pattern(70000, 5));
    }
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(FromPath(file), kRead, root.out()), S_OK);
    // A rename only changes which file the path names; the file that is already open lives on
    // until it is closed.
    fs::rename(other, file);
    EXPECT_EQ(GetStream(root.get(), L"MAIN"), Pattern(300, 1));
    Ref<IStorage> comp;
    ASSERT_EQ(root->OpenStorage(L"BVCOMPSTG1", kRead, comp.out()), S_OK);
    EXPECT_EQ(GetStream(comp.get(), L"Contents"), Pattern(5000, 2));
}

TEST(Storage, DirectoryCycleIsCorrupt) {
    qvtest::TempDir dir;
    const fs::path file = dir / "cycle.qvp";
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(FromPath(file), kCreate, root.out()), S_OK);
        PutStream(root.get(), L"A", Pattern(10, 5));
        PutStream(root.get(), L"B", Pattern(10, 6));
    }
    auto bytes = qvtest::ReadAll(file);
    // Find the directory entries of A and B by their names and point each at the other.
    auto entryOf = [&](char16_t c) -> size_t {
        // Directory entries are 128 bytes long and aligned from the end of the header. A match
        // needs a one-letter name, in UTF-16 with its terminator, and type 2, a stream, at 0x42.
        for (size_t off = 512; off + 128 <= bytes.size(); off += 128)
            if (bytes[off] == c && bytes[off + 1] == 0 && bytes[off + 2] == 0 && bytes[off + 0x42] == 2) return off;
        // Offset 0 lies in the header and can never be an entry, so it serves as "not found".
        return 0;
    };
    const size_t a = entryOf(u'A'), b = entryOf(u'B');
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    // The header holds the number of the first directory sector at 0x30, and sector n starts at
    // 512 + 512 * n: number 1 would give 1024. The low 16 bits are enough for a file this small.
    const size_t dirStart = 512 + 512 * (bytes[0x30] | (bytes[0x31] << 8));
    // Links between entries are indexes, not offsets. Root, A and B fit into one sector of four
    // entries, so the distance from its start divided by 128 is the index and fits in a byte.
    const std::uint8_t ia = static_cast<std::uint8_t>((a - dirStart) / 128);
    const std::uint8_t ib = static_cast<std::uint8_t>((b - dirStart) / 128);
    // 0x44 and 0x48 are the links to the left and right sibling. With both set, A and B name each
    // other on either side, and a walk in any direction comes back to where it was.
    for (int link : {0x44, 0x48}) {
        bytes[a + link] = ib, bytes[a + link + 1] = bytes[a + link + 2] = bytes[a + link + 3] = 0;
        bytes[b + link] = ia, bytes[b + link + 1] = bytes[b + link + 2] = bytes[b + link + 3] = 0;
    }
    Ref<IStorage> root;
    const HRESULT hr = StgOpenStorageOnMemory(bytes, root.out());
    // Either outcome is accepted, opening with at most the two real entries or refusal as corrupt.
    // What the test really demands is that the calls return.
    if (SUCCEEDED(hr)) {
        // libgsf's own cycle guard may keep what it can reach; it must not loop.
        EXPECT_LE(Children(root.get()).size(), 2u);
    } else {
        EXPECT_EQ(hr, STG_E_DOCFILECORRUPT);
    }
}

TEST(Storage, ReplacesOnlyWhenComplete) {
    qvtest::TempDir dir;
    const fs::path file = dir / "keep.qvp";
    WriteSample(file);
    const auto before = qvtest::ReadAll(file);
    // An unusual mode, so that the check at the end can tell a kept mode from a default one after
    // the file has been replaced.
    chmod(file.c_str(), 0640);

    {
        // Abandoned through the stream (the stream file's abort): the old file stays.
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(FromPath(file), kCreate, root.out()), S_OK);
        IStream* raw = nullptr;
        ASSERT_EQ(root->CreateStream(L"MAIN", kCreate, &raw), S_OK);
        OleStreamFile f(raw);
        f.Write("partial", 7);
        // Nothing reaches the old file while the new one is being written, even before the abort.
        EXPECT_EQ(qvtest::ReadAll(file), before);
        f.Abort();
        // Aborting the one stream gives up the whole document: the root accepts no more elements
        // and its release writes nothing.
        EXPECT_EQ(root->CreateStream(L"X", kCreate, &raw), STG_E_REVERTED);
    }
    EXPECT_EQ(qvtest::ReadAll(file), before);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(FromPath(file), kCreate, root.out()), S_OK);
        PutStream(root.get(), L"MAIN", Pattern(20, 9));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        // Read while the root is still open: the commit alone puts the new file in place.
        EXPECT_NE(qvtest::ReadAll(file), before);
        // Changed after the commit: written again at the release.
        PutStream(root.get(), L"Later", Pattern(5, 1));
    }
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(FromPath(file), kRead, root.out()), S_OK);
    auto top = Children(root.get());
    // Only the two streams written in the second round are there. Creating over an existing file
    // starts from an empty document, so nothing of the sample is carried over.
    EXPECT_EQ(top.size(), 2u);
    EXPECT_EQ(GetStream(root.get(), L"MAIN"), Pattern(20, 9));
    EXPECT_EQ(GetStream(root.get(), L"Later"), Pattern(5, 1));
}

TEST(Storage, ExclusiveOpeningLocksOutOthers) {
    qvtest::TempDir dir;
    const fs::path file = dir / "locked.qvp";
    WriteSample(file);
    Ref<IStorage> reader;
    ASSERT_EQ(StgOpenStorage(FromPath(file), kRead, reader.out()), S_OK);
    Ref<IStorage> other;
    // The lock also holds against a second opening in the same process, and against two readers,
    // because every opening here is exclusive.
    EXPECT_EQ(StgOpenStorage(FromPath(file), kRead, other.out()), STG_E_SHAREVIOLATION);
    EXPECT_EQ(StgCreateDocfile(FromPath(file), kCreate, other.out()), STG_E_SHAREVIOLATION);
    // Releasing the root closes the file: its children are reverted.
    Ref<IStream> main;
    // Kept beyond the life of its root on purpose: the object stays valid to call but answers
    // STG_E_REVERTED, and holding it does not keep the file locked.
    ASSERT_EQ(reader->OpenStream(L"MAIN", kRead, main.out()), S_OK);
    reader.reset();
    std::uint8_t b;
    EXPECT_EQ(main->Read(&b, 1, nullptr), STG_E_REVERTED);
    EXPECT_EQ(StgOpenStorage(FromPath(file), kRead, other.out()), S_OK);
}

TEST(Storage, ArchiveOverStreamFile) {
    qvtest::TempDir dir;
    const fs::path file = dir / "archive.qvp";
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(FromPath(file), kCreate, root.out()), S_OK);
        IStream* raw = nullptr;
        ASSERT_EQ(root->CreateStream(L"MAIN", kCreate, &raw), S_OK);
        OleStreamFile f(raw);
        Archive ar(f, Archive::store);
        ar << DWORD{42} << std::wstring(L"avr") << LONG{-5};
        ar.Close();
        // 4 bytes for the DWORD, 10 for the string and 4 for the LONG make 18, so four bytes
        // before the end is position 14.
        EXPECT_EQ(f.GetLength(), 4u + 10u + 4u);
        EXPECT_EQ(f.Seek(-4, File::end), 14u);
        EXPECT_THROW(f.Seek(-100, File::current), FileException);
        // Cuts off the stored -5. The second archive then appends 7 at position 14, so the reader
        // below finds 42, "avr" and 7 with nothing after them.
        f.SetLength(14);
        EXPECT_EQ(f.GetLength(), 14u);
        f.Seek(0, File::end);
        Archive more(f, Archive::store);
        more << LONG{7};
        more.Close();
    }
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(FromPath(file), kRead, root.out()), S_OK);
    IStream* raw = nullptr;
    ASSERT_EQ(root->OpenStream(L"MAIN", kRead, &raw), S_OK);
    OleStreamFile f(raw);
    Archive ar(f, Archive::load);
    DWORD version = 0;
    std::wstring product;
    LONG value = 0;
    ar >> version >> product >> value;
    EXPECT_EQ(version, 42u);
    EXPECT_EQ(product, L"avr");
    EXPECT_EQ(value, 7);
    // The stream is used up, so the archive reports its own exception. The write below fails in
    // the file layer, since the stream was opened for reading.
    EXPECT_THROW(ar >> value, ArchiveException);
    EXPECT_THROW(f.Write("x", 1), FileException);
    root.reset();
    EXPECT_THROW(f.Read(&value, 1), FileException);  // reverted with its root
}

TEST(Storage, StreamFileGathersSmallWritesAndHandsThemOverWhole) {
    qvtest::TempDir dir;
    const fs::path file = dir / "gathered.qvp";
    const std::vector<std::uint8_t> pattern = Pattern(70000, 3);  // more than one gathered block
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(FromPath(file), kCreate, root.out()), S_OK);
        IStream* raw = nullptr;
        ASSERT_EQ(root->CreateStream(L"MAIN", kCreate, &raw), S_OK);
        OleStreamFile f(raw);
        // Single bytes, to force the gathering across a block boundary at every possible fill
        // level.
        for (std::uint8_t b : pattern) f.Write(&b, 1);
        // Seen through the file, every byte is there.
        EXPECT_EQ(f.GetLength(), pattern.size());
        EXPECT_EQ(f.GetPosition(), pattern.size());
        std::vector<std::uint8_t> back(pattern.size());
        // Going back to the start must not lose bytes that are still gathered. Reading everything
        // leaves the position at the end again, which is why the writes below append.
        f.Seek(0, File::begin);
        EXPECT_EQ(f.Read(back.data(), back.size()), back.size());
        EXPECT_EQ(back, pattern);
        f.Write("\x07\x08", 2);
        f.Write("\x09", 1);
        f.Close();  // the last gathered bytes go with it
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(FromPath(file), kRead, root.out()), S_OK);
    std::vector<std::uint8_t> expected = pattern;
    expected.insert(expected.end(), {7, 8, 9});
    EXPECT_EQ(GetStream(root.get(), L"MAIN"), expected);

    // Gathered bytes the stream no longer takes fail the close, not silently.
    Ref<IStorage> other;
    ASSERT_EQ(StgCreateDocfile(FromPath(dir / "lost.qvp"), kCreate, other.out()), S_OK);
    IStream* raw = nullptr;
    ASSERT_EQ(other->CreateStream(L"MAIN", kCreate, &raw), S_OK);
    OleStreamFile f(raw);
    // These writes succeed because the bytes are only gathered so far. The revert then takes the
    // stream away, and Close is the last chance to tell the caller that they were lost.
    f.Write("a", 1);
    f.Write("b", 1);
    ASSERT_EQ(other->Revert(), S_OK);
    EXPECT_THROW(f.Close(), FileException);
}

TEST(Storage, DirectoryLimitIsKeptByTheWriter) {
    qvtest::TempDir dir;
    const fs::path file = dir / "many.qvp";
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(FromPath(file), kCreate, root.out()), S_OK);
        HRESULT hr = S_OK;
        int made = 0;
        for (; made < 5000; ++made) {
            // Released in every round, so the limit that is met is the number of directory entries
            // and not that of open streams.
            Ref<IStream> s;
            hr = root->CreateStream(Format(L"S%d", made), kCreate, s.out());
            if (FAILED(hr)) break;
        }
        EXPECT_EQ(hr, STG_E_MEDIUMFULL);
        // 4095 streams and the root make 4096 entries. The file is reopened below to show that the
        // writer's limit never produces a file its own reader refuses.
        EXPECT_EQ(made, 4095);  // with the root, the most the reader accepts
    }
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(FromPath(file), kRead, root.out()), S_OK);
    EXPECT_EQ(Children(root.get()).size(), 4095u);
}

namespace {

// A hand-made image whose root has n-1 stream children chained through their right links,
// the shape a hostile file would use to drive libgsf's recursive directory walk deep.
std::vector<std::uint8_t> ChainedDirectoryImage(size_t n) {
    // Four 128-byte entries fit into a sector, rounded up: 4000 entries take 1000 sectors.
    const size_t dirSectors = (n + 3) / 4;
    // Each table sector describes 128 sectors, and the table must describe itself as well; the
    // spare one at the end covers that. For 1000 directory sectors this gives 1128 / 128 + 1 = 9,
    // with room for 1152 against a total of 1009.
    const size_t fatSectors = (dirSectors + 1 + 127) / 128 + 1;
    const size_t total = fatSectors + dirSectors;
    std::vector<std::uint8_t> img(512 + total * 512, 0);
    auto put32 = [&](size_t off, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) img[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](size_t off, std::uint16_t v) {
        img[off] = static_cast<std::uint8_t>(v);
        img[off + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(sig, sig + 8, img.begin());
    // Header fields of a version 3 file: byte order mark, then sector sizes as powers of two, 9
    // for 512 bytes and 6 for the 64-byte small sectors.
    put16(0x18, 0x3E);
    put16(0x1A, 3);
    put16(0x1C, 0xFFFE);
    put16(0x1E, 9);
    put16(0x20, 6);
    put32(0x2C, static_cast<std::uint32_t>(fatSectors));
    put32(0x30, static_cast<std::uint32_t>(fatSectors));  // the directory follows the FAT
    put32(0x38, 4096);
    // 0xFFFFFFFE ends a chain. Here and at 0x44 it says that there is no small-stream table and no
    // further list of table sectors.
    put32(0x3C, 0xFFFFFFFE);
    put32(0x44, 0xFFFFFFFE);
    // The header has 109 slots for the numbers of the table sectors. The table comes first in the
    // file, so slot i simply holds i, and unused slots are marked free.
    for (size_t i = 0; i < 109; ++i) put32(0x4C + 4 * i, i < fatSectors ? static_cast<std::uint32_t>(i) : 0xFFFFFFFF);
    // Fills the allocation table: its own sectors are marked as such, every directory sector
    // points to the next, the last one ends the chain, and entries beyond the file stay free.
    for (size_t s = 0; s < fatSectors * 128; ++s) {
        std::uint32_t v = 0xFFFFFFFF;
        if (s < fatSectors)
            v = 0xFFFFFFFD;
        else if (s < total)
            v = s + 1 < total ? static_cast<std::uint32_t>(s + 1) : 0xFFFFFFFE;
        put32(512 + 4 * s, v);
    }
    for (size_t e = 0; e < n; ++e) {
        const size_t off = 512 + fatSectors * 512 + e * 128;
        const std::string name = e == 0 ? "Root Entry" : "E" + std::to_string(e);
        for (size_t i = 0; i < name.size(); ++i) put16(off + 2 * i, static_cast<std::uint8_t>(name[i]));
        // The length counts bytes and includes the terminating zero: "E1" gives 2 * 3 = 6.
        put16(off + 0x40, static_cast<std::uint16_t>(2 * (name.size() + 1)));
        img[off + 0x42] = e == 0 ? 5 : 2;
        img[off + 0x43] = 1;
        put32(off + 0x44, 0xFFFFFFFF);
        // Entry 1 links to 2, 2 to 3 and so on. The last entry has no right link, and the root has
        // none either, since it reaches the chain through its child link below.
        put32(off + 0x48, e == 0 || e + 1 == n ? 0xFFFFFFFF : static_cast<std::uint32_t>(e + 1));
        put32(off + 0x4C, e == 0 && n > 1 ? 1 : 0xFFFFFFFF);
        // No first sector, and the size stays zero from the initial fill, so every stream is empty
        // and the image needs no data sectors.
        put32(off + 0x74, 0xFFFFFFFE);
    }
    return img;
}

}  // namespace

TEST(Storage, HugeDirectoriesAreRefused) {
    Ref<IStorage> root;
    // 4000 entries are below the limit of 4096, so depth alone is no reason to refuse; all 3999
    // streams must be listed, down to the last of the chain. The image of 100000 has to be turned
    // away when it is opened.
    ASSERT_EQ(StgOpenStorageOnMemory(ChainedDirectoryImage(4000), root.out()), S_OK);
    auto children = Children(root.get());
    EXPECT_EQ(children.size(), 3999u);
    EXPECT_EQ(children[L"E3999"].type, STGTY_STREAM);
    root.reset();
    EXPECT_EQ(StgOpenStorageOnMemory(ChainedDirectoryImage(100000), root.out()), STG_E_DOCFILECORRUPT);
}

namespace {

// 32-bit FNV-1a: exclusive-or first, then multiply, with the unsigned product wrapping. The eight
// lower-case hex digits must match the text the Python script prints, as whole lines are compared.
std::string Fnv1a(const std::vector<std::uint8_t>& data) {
    std::uint32_t h = 0x811C9DC5;
    for (std::uint8_t b : data) h = (h ^ b) * 0x01000193;
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", h);
    return buf;
}

std::string GuidText(const GUID& g) {
    // A storage without a class is listed as a dash, the same way the script's listing shows it.
    if (g == GUID{}) return "-";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// Debian's interpreter, where python3-olefile is installed.
std::string Python() {
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// The script path is quoted here, but args goes to the shell as it stands, so callers quote the
// file names in it themselves.
std::string OlefileTool(const std::string& args, int* rc) {
    const fs::path script = qvtest::SourceDir() / "tests/platform/fixtures/olefile_tool.py";
    std::string out;
    *rc = qvtest::RunCommand(Python() + " '" + script.string() + "' " + args, &out);
    return out;
}

}  // namespace

TEST(StorageInterop, OlefileReadsWhatWeWriteAndWeReadWhatItChanged) {
    int rc = qvtest::RunCommand(Python() + " -c 'import olefile'");
    ASSERT_EQ(rc, 0) << "python3-olefile is missing (scripts/bootstrap installs it)";

    qvtest::TempDir dir;
    const fs::path file = dir / "interop.qvp";
    const GUID rootClass = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Sets, because the order in which the script lists elements does not matter. Comparing them
    // whole finds missing lines as well as unexpected ones.
    std::set<std::string> expected;
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(FromPath(file), kCreate, root.out()), S_OK);
        ASSERT_EQ(root->SetClass(rootClass), S_OK);
        unsigned seed = 0;
        // Sizes around the 64-byte small sector and the 4096-byte threshold, and the empty stream.
        // The seed counts up with them, so S300 is the fifth and has seed 5, and S4097 has seed 8;
        // the checks at the end rely on this order.
        for (size_t size : {0, 1, 63, 64, 300, 4095, 4096, 4097, 70000}) {
            const std::string name = "S" + std::to_string(size);
            const auto bytes = Pattern(size, ++seed);
            PutStream(root.get(), FromUtf8(name), bytes);
            expected.insert("stream " + name + " " + std::to_string(size) + " " + Fnv1a(bytes));
        }
        Ref<IStorage> comp;
        ASSERT_EQ(root->CreateStorage(L"BVCOMPSTG1", kCreate, comp.out()), S_OK);
        ASSERT_EQ(comp->SetClass(kClsid), S_OK);
        expected.insert("storage BVCOMPSTG1 " + GuidText(kClsid));
        const auto contents = Pattern(5000, 50);
        PutStream(comp.get(), L"Contents", contents);
        expected.insert("stream BVCOMPSTG1/Contents 5000 " + Fnv1a(contents));
        Ref<IStorage> inner;
        ASSERT_EQ(comp->CreateStorage(L"\u00c9t\u00e9 \u65e5\u672c", kCreate, inner.out()), S_OK);
        expected.insert("storage BVCOMPSTG1/" + ToUtf8(L"\u00c9t\u00e9 \u65e5\u672c") + " -");
        const auto deep = Pattern(10, 51);
        // A leading control character is allowed in a name, and this one must come through to the
        // listing unchanged.
        PutStream(inner.get(), L"\x05SummaryInformation", deep);
        expected.insert(std::string("stream BVCOMPSTG1/") + ToUtf8(L"\u00c9t\u00e9 \u65e5\u672c") +
                        "/\x05SummaryInformation 10 " + Fnv1a(deep));
        expected.insert("root " + GuidText(rootClass));
    }

    const std::string listing = OlefileTool("dump '" + file.string() + "'", &rc);
    ASSERT_EQ(rc, 0) << listing;
    std::set<std::string> seen;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) seen.insert(line);
    EXPECT_EQ(seen, expected) << listing;

    // olefile rewrites two streams in place (a small one and a large one); we read its file.
    for (const char* stream : {"S300", "BVCOMPSTG1/Contents"}) {
        const std::string out = OlefileTool("flip '" + file.string() + "' " + stream, &rc);
        ASSERT_EQ(rc, 0) << out;
    }
    // Inverts every bit, as the script does to the stream: 0x07 becomes 0xF8. No byte equals its
    // own inverse, so a stream that was not rewritten cannot pass.
    auto flipped = [](std::vector<std::uint8_t> v) {
        for (auto& b : v) b = static_cast<std::uint8_t>(~b);
        return v;
    };
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(FromPath(file), kRead, root.out()), S_OK);
    EXPECT_EQ(GetStream(root.get(), L"S300"), flipped(Pattern(300, 5)));
    // A stream the script did not touch must be intact, which shows that the rewriting stayed
    // inside the two it was given.
    EXPECT_EQ(GetStream(root.get(), L"S4097"), Pattern(4097, 8));
    Ref<IStorage> comp;
    ASSERT_EQ(root->OpenStorage(L"BVCOMPSTG1", kRead, comp.out()), S_OK);
    EXPECT_EQ(GetStream(comp.get(), L"Contents"), flipped(Pattern(5000, 50)));
    STATSTG st;
    ASSERT_EQ(root->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.clsid, rootClass);
}
