/*
 * Checks that PackingReader hands a source's bytes to its caller while building a packed image of
 * the whole source, and that UnpackBytes restores such an image or refuses other bytes. Each test
 * wraps a file in a reader, may read or seek through it, then calls Finish, which takes in
 * whatever the caller left unread.
 */
#include <gtest/gtest.h>

#include "platform/file/File.h"
#include "platform/file/PackedFile.h"

using namespace plat;

namespace {

// The shifted index varies the pattern between 512-byte blocks: byte 0 is 0, but byte 512 is 0 ^ 1
// = 1.
std::vector<std::uint8_t> Bytes(size_t n) {
    std::vector<std::uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
    return v;
}

// A source that fails every read from a position on.
class FailingFile : public MemFile {
public:
    FailingFile(std::vector<std::uint8_t> bytes, std::uint64_t failAt) : MemFile(std::move(bytes)), m_failAt(failAt) {}
    size_t Read(void* buffer, size_t count) override {
        // Tests the requested end, not the bytes available, so a read that crosses m_failAt throws
        // before it delivers anything.
        if (GetPosition() + count > m_failAt) throw FileException(FileException::hardIO);
        return MemFile::Read(buffer, count);
    }

private:
    std::uint64_t m_failAt;
};

}  // namespace

// Whatever the reader reads (in pieces, again after a seek back, past a gap after a seek
// ahead, or nothing), the packed image unpacks to the whole source, and the reads give
// the source's bytes.
TEST(PackedFile, ThePackedImageIsTheWholeSourceHoweverItWasRead) {
    const auto source = Bytes(300000);
    const struct {
        const char* name;
        std::vector<std::pair<std::int64_t, size_t>> reads;  // seek to (-1: stay), then read
    } cases[] = {
        {"nothing read", {}},
        {"read whole", {{-1, 300000}}},
        {"pieces", {{-1, 1}, {-1, 4}, {-1, 70000}, {-1, 3}}},
        {"seek back", {{-1, 5000}, {1000, 8000}, {-1, 10}}},
        {"gap", {{-1, 100}, {200000, 50}}},
        {"past the end", {{299990, 100}}},
    };
    for (const auto& c : cases) {
        MemFile file(source);
        PackingReader reader(file);
        for (const auto& [at, n] : c.reads) {
            if (at >= 0) reader.Seek(at, File::begin);
            const std::uint64_t from = reader.GetPosition();
            std::vector<std::uint8_t> got(n);
            // Trimmed to the count returned: "past the end" asks for 100 bytes at 299990 and gets
            // 10.
            got.resize(reader.Read(got.data(), n));
            EXPECT_TRUE(std::equal(got.begin(), got.end(), source.begin() + static_cast<std::ptrdiff_t>(from)))
                << c.name;
        }
        const auto packed = reader.Finish();
        ASSERT_TRUE(packed) << c.name;
        EXPECT_LT(packed->size(), source.size()) << c.name;
        EXPECT_EQ(UnpackBytes(*packed), source) << c.name;
        EXPECT_EQ(reader.GetPosition(), source.size()) << c.name;
    }
}

TEST(PackedFile, ASourceThatCannotBeReadToItsEndGivesNoImage) {
    FailingFile file(Bytes(100000), 90000);
    PackingReader reader(file);
    std::vector<std::uint8_t> got(50000);
    // Ends at 50000, short of the limit at 90000, so it succeeds; Finish must cross the limit to
    // reach 100000, and reports the failure as no image instead of throwing.
    EXPECT_EQ(reader.Read(got.data(), got.size()), got.size());
    EXPECT_FALSE(reader.Finish());
}

TEST(PackedFile, AnEmptySourceAndBytesThatAreNotAnImage) {
    MemFile empty;
    PackingReader reader(empty);
    const auto packed = reader.Finish();
    ASSERT_TRUE(packed);
    EXPECT_EQ(UnpackBytes(*packed), std::vector<std::uint8_t>());

    MemFile file(Bytes(5000));
    PackingReader whole(file);
    auto image = *whole.Finish();
    EXPECT_FALSE(UnpackBytes(Bytes(64)));
    EXPECT_FALSE(UnpackBytes({}));
    auto cut = image;
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(UnpackBytes(cut));
    auto twice = image;
    // A complete image followed by more bytes is refused, even when those bytes are themselves an
    // image.
    twice.insert(twice.end(), image.begin(), image.end());
    EXPECT_FALSE(UnpackBytes(twice));
}
