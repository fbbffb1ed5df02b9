/*
 * Checks the base of drawable objects through a minimal subclass: its rectangle arithmetic, its
 * hit tests, its identity and its archive form. The archive tests build the expected or damaged
 * bytes by hand and compare them with what Serialize writes or accepts. The stored order is
 * identifier text, name, then the four rectangle edges, while the flag stays out of the stream.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/text/Text.h"
#include "support/KTObject.h"

namespace {

// Inherits the constructors so the tests can build objects directly. Draw ignores its device
// context, and no test here calls it.
class Shape : public KTObject {
public:
    using KTObject::KTObject;
    bool Draw(plat::DC&) override { return false; }
};

// The count is in characters, not bytes, and fills a single byte, so this suits short texts only.
// "N1" gives FF FE FF 02 4E 00 31 00.
std::vector<std::uint8_t> ArchiveString(const std::wstring& text) {
    std::vector<std::uint8_t> out = {0xFF, 0xFE, 0xFF, static_cast<std::uint8_t>(text.size())};
    const auto units = plat::ToUtf16LEBytes(text);
    out.insert(out.end(), units.begin(), units.end());
    return out;
}

}  // namespace

TEST(KTObject, ConstructionGivesRectangleFlagAndFreshUuid) {
    Shape a(L"A", POINT{3, 4}, 10, 20), b(L"B", POINT{}, 1, 1);
    // The rectangle is position plus size: 3 + 10 = 13 and 4 + 20 = 24.
    EXPECT_EQ(a.GetRect(), (RECT{3, 4, 13, 24}));
    EXPECT_EQ(a.GetSize(), (SIZE{10, 20}));
    EXPECT_EQ(a.GetName(), L"A");
    EXPECT_FALSE(a.GetFlag());
    EXPECT_EQ(a.GetUuidString().size(), 36u);
    EXPECT_FALSE(a.IsSameObject(b));
}

// Each setter hands back the previous value, so a caller can restore it later. The checks build on
// each other, and their order matters.
TEST(KTObject, SettersReturnWhatTheyReplaced) {
    Shape o(L"old", POINT{0, 0}, 10, 4);
    EXPECT_EQ(o.SetPosition(POINT{100, 50}), (POINT{0, 0}));
    EXPECT_EQ(o.GetRect(), (RECT{100, 50, 110, 54}));  // the size is kept
    EXPECT_EQ(o.SetSize(SIZE{5, 6}), (SIZE{10, 4}));
    EXPECT_EQ(o.GetRect(), (RECT{100, 50, 105, 56}));
    EXPECT_EQ(o.SetRect(RECT{-5, -6, 5, 6}), (RECT{100, 50, 105, 56}));
    EXPECT_EQ(o.GetPosition(), (POINT{-5, -6}));
    EXPECT_EQ(o.SetName(L"new"), L"old");
    EXPECT_FALSE(o.SetFlag(true));
    EXPECT_TRUE(o.SetFlag(false));
    // The identifier is generated, so it has to be read before it can be compared with the
    // setter's result.
    const std::wstring previous = o.GetUuidString();
    EXPECT_EQ(o.SetUuidString(L"00112233-4455-6677-8899-aabbccddeeff"), previous);
    EXPECT_EQ(o.GetUuidString(), L"00112233-4455-6677-8899-aabbccddeeff");
    // A bad text changes nothing and still returns the current identifier, so the return value
    // alone does not tell whether the text was accepted.
    EXPECT_EQ(o.SetUuidString(L"junk"), L"00112233-4455-6677-8899-aabbccddeeff");
    EXPECT_EQ(o.GetUuidString(), L"00112233-4455-6677-8899-aabbccddeeff");
}

// The result is 1 when the given rectangle covers the whole object, 2 when they overlap in part
// and 0 when they share no area. {15, 0, 30, 30} covers x from 15 to 20 but leaves 10 to 15 out,
// hence 2. Right and bottom edges are exclusive, so touching is not overlap.
TEST(KTObject, TestRectInsideAcrossAndTouching) {
    const Shape o(L"", POINT{10, 10}, 10, 10);  // (10,10)-(20,20)
    struct Case {
        RECT r;
        int result;
    } cases[] = {
        {{0, 0, 30, 30}, 1},    // contains it
        {{10, 10, 20, 20}, 1},  // the same rectangle
        {{15, 0, 30, 30}, 2},   // cuts across
        {{12, 12, 14, 14}, 2},  // lies inside it
        {{20, 0, 30, 30}, 0},   // touches the right edge only
        {{0, 20, 30, 30}, 0},   // touches the bottom edge only
        {{40, 40, 50, 50}, 0},  // apart
        {{30, 30, 0, 0}, 0},    // inverted
    };
    for (const Case& c : cases) EXPECT_EQ(o.TestRect(c.r), c.result) << c.r.left << "," << c.r.top;
}

// The object spans 10 to 20 and grows to 5 to 25 on both axes. 5 is a hit and 25 is not, since the
// far edges are exclusive.
TEST(KTObject, HitTestGrowsByFiveLeftTopInclusive) {
    const Shape o(L"", POINT{10, 10}, 10, 10);
    EXPECT_TRUE(o.HitTest(POINT{5, 15}));  // 5 left of the left edge
    EXPECT_FALSE(o.HitTest(POINT{4, 15}));
    EXPECT_FALSE(o.HitTest(POINT{25, 15}));  // 5 right of the right edge
    EXPECT_TRUE(o.HitTest(POINT{24, 15}));
    EXPECT_TRUE(o.HitTest(POINT{15, 5}));
    EXPECT_FALSE(o.HitTest(POINT{15, 25}));
    // Extreme coordinates neither overflow nor wrap into a hit.
    const Shape edge(L"", POINT{INT_MIN, INT_MIN}, 0, 0);
    // Five less than INT_MIN does not fit in 32 bits, so the growth needs wider arithmetic for
    // this point to hit.
    EXPECT_TRUE(edge.HitTest(POINT{INT_MIN, INT_MIN}));
    EXPECT_FALSE(edge.HitTest(POINT{INT_MAX, INT_MAX}));
    Shape far(L"", POINT{INT_MAX - 1, 0}, 1, 1);
    // The right edge is INT_MAX and grows by 5 beyond the 32-bit range, yet the last representable
    // x still has to count as inside.
    EXPECT_TRUE(far.HitTest(POINT{INT_MAX, 0}));
    far.SetSize(SIZE{10, 10});  // wraps as 32-bit arithmetic does, without a trap
    // INT_MAX - 1 + 10 is INT_MAX + 9, which wraps to INT_MIN + 8.
    EXPECT_EQ(far.GetRect().right, INT_MIN + 8);
}

// Assign makes the two objects the same by identifier, and it carries the flag along, which
// Serialize does not.
TEST(KTObject, AssignCopiesIdentity) {
    Shape a(L"a", POINT{1, 2}, 3, 4), b;
    a.SetFlag(true);
    b.Assign(a);
    EXPECT_TRUE(b.IsSameObject(a));
    EXPECT_EQ(b.GetName(), L"a");
    EXPECT_EQ(b.GetRect(), a.GetRect());
    EXPECT_TRUE(b.GetFlag());
}

TEST(KTObject, SerializeLayoutAndReload) {
    Shape o(L"N1", POINT{1, 2}, 10, 4);
    o.SetUuidString(L"00112233-4455-6677-8899-aabbccddeeff");
    o.SetFlag(true);
    plat::MemFile file;
    {
        // The inner scope ends the archive before the file's bytes are compared.
        plat::Archive ar(file, plat::Archive::store);
        o.Serialize(ar);
    }
    std::vector<std::uint8_t> expected = ArchiveString(L"00112233-4455-6677-8899-aabbccddeeff");
    const auto name = ArchiveString(L"N1");
    expected.insert(expected.end(), name.begin(), name.end());
    // Four little-endian 32-bit edges, not position and size: right is 1 + 10 = 11 and bottom is 2
    // + 4 = 6.
    const std::uint8_t rect[] = {1, 0, 0, 0, 2, 0, 0, 0, 11, 0, 0, 0, 6, 0, 0, 0};
    expected.insert(expected.end(), rect, rect + 16);
    EXPECT_EQ(file.Data(), expected);

    Shape back(L"other", POINT{7, 7}, 1, 1);
    // Opposite to the stored object's flag, so a flag travelling through the archive would show up
    // below.
    back.SetFlag(false);
    // Storing moved the file position to the end, so reading has to start over.
    file.SeekToBegin();
    plat::Archive ar(file, plat::Archive::load);
    back.Serialize(ar);
    EXPECT_TRUE(back.IsSameObject(o));
    EXPECT_EQ(back.GetUuidString(), o.GetUuidString());
    EXPECT_EQ(back.GetName(), L"N1");
    EXPECT_EQ(back.GetRect(), (RECT{1, 2, 11, 6}));
    EXPECT_FALSE(back.GetFlag());  // not stored, not changed
}

TEST(KTObject, ShortRectangleIsEndOfFileAndBadUuidKeepsTheOld) {
    std::vector<std::uint8_t> bytes = ArchiveString(L"not-a-uuid");
    const auto name = ArchiveString(L"X");
    bytes.insert(bytes.end(), name.begin(), name.end());
    const std::uint8_t rect[] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    // Tries each possible length of the rectangle data, from none to the full 16 bytes. Anything
    // shorter must throw, even when whole edges are present, as with 4, 8 or 12 bytes.
    for (size_t cut = 0; cut <= 16; ++cut) {
        SCOPED_TRACE(cut);
        std::vector<std::uint8_t> input = bytes;
        input.insert(input.end(), rect, rect + cut);
        Shape o(L"keep", POINT{}, 5, 5);
        const std::wstring uuid = o.GetUuidString();
        plat::MemFile file(input);
        plat::Archive ar(file, plat::Archive::load);
        if (cut < 16) {
            try {
                o.Serialize(ar);
                FAIL() << "a short rectangle loaded";
            } catch (const plat::ArchiveException& e) {
                EXPECT_EQ(e.m_cause, plat::ArchiveException::endOfFile);
            }
        } else {
            o.Serialize(ar);
            // The unusable identifier text does not stop the load: the object keeps its own
            // identifier while name and rectangle are still replaced.
            EXPECT_EQ(o.GetUuidString(), uuid);
            EXPECT_EQ(o.GetName(), L"X");
            EXPECT_EQ(o.GetRect(), (RECT{1, 2, 3, 4}));
        }
    }
}
