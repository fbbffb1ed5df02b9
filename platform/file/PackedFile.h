#pragma once
// Bytes kept packed (zstd) while they are not in use. PackingReader passes a file's reads
// through and packs the bytes as they go by, so that a file read once for its contents is
// kept packed without being held whole in memory.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/PlatformApi.h"
#include "platform/file/File.h"

QV_PLATFORM_API_BEGIN

namespace plat {

class PackingReader : public File {
public:
    // Reads the source from its position, which must be its start.
    explicit PackingReader(File& source);
    ~PackingReader() override;
    PackingReader(const PackingReader&) = delete;
    PackingReader& operator=(const PackingReader&) = delete;

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    std::uint64_t Seek(std::int64_t offset, SeekPosition from) override;
    std::uint64_t GetPosition() const override { return m_source.GetPosition(); }
    std::uint64_t GetLength() const override { return m_source.GetLength(); }
    void SetLength(std::uint64_t length) override;

    // The source read on to its end and packed whole; nothing when it could not be read to
    // its end or packed. The position is then the source's end.
    std::optional<std::vector<std::uint8_t>> Finish();

private:
    void Pack(const std::uint8_t* bytes, size_t count, bool last);

    File& m_source;
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    std::uint64_t m_packed = 0;  // bytes from the start packed so far
    bool m_failed = false;
};

// The bytes Finish packed, unpacked; nothing when they are not a whole packed image.
std::optional<std::vector<std::uint8_t>> UnpackBytes(const std::vector<std::uint8_t>& packed);

}  // namespace plat

QV_PLATFORM_API_END
