/*
 * Packs a file's bytes with zstd while a caller reads them, and unpacks such an image again. Read
 * hands the caller the source's bytes and gives Pack the part that lies just past m_packed, so the
 * stream takes the bytes once and in file order even when the caller seeks about. Finish reads
 * whatever is left, ends the frame and moves the output away, so it is the last call on a reader.
 * A zstd error sets m_failed for good: reads go on working, and Finish then returns nothing.
 */
#include "platform/file/PackedFile.h"

#include <zstd.h>

#include <algorithm>

namespace plat {

namespace {

constexpr int kLevel = 1;                   // fast: the bytes are packed while a file opens
constexpr size_t kFinishChunk = 64 * 1024;  // reads of the rest of the source

}  // namespace

struct PackingReader::Stream {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> scratch = std::vector<std::uint8_t>(ZSTD_CStreamOutSize());
    ~Stream() { ZSTD_freeCCtx(context); }
};

PackingReader::PackingReader(File& source) : m_source(source), m_stream(std::make_unique<Stream>()) {
    // Packing a source that is not at its start would leave out the first bytes, so that counts as
    // failed from the beginning.
    m_failed = !m_stream->context || m_source.GetPosition() != 0 ||
               ZSTD_isError(ZSTD_CCtx_setParameter(m_stream->context, ZSTD_c_compressionLevel, kLevel));
}

PackingReader::~PackingReader() = default;

void PackingReader::Pack(const std::uint8_t* bytes, size_t count, bool last) {
    if (m_failed) return;
    Stream& s = *m_stream;
    ZSTD_inBuffer in{bytes, count, 0};
    const ZSTD_EndDirective mode = last ? ZSTD_e_end : ZSTD_e_continue;
    for (;;) {
        ZSTD_outBuffer out{s.scratch.data(), s.scratch.size(), 0};
        const size_t left = ZSTD_compressStream2(s.context, &out, &in, mode);
        s.out.insert(s.out.end(), s.scratch.data(), s.scratch.data() + out.pos);
        if (ZSTD_isError(left)) {
            m_failed = true;
            return;
        }
        // Without last it is enough that zstd has taken the input, which it may hold back for
        // later output; with last the loop runs until nothing is left to flush.
        if (last ? left == 0 : in.pos == in.size) break;
    }
    m_packed += count;
}

size_t PackingReader::Read(void* buffer, size_t count) {
    const std::uint64_t at = m_source.GetPosition();
    const size_t n = m_source.Read(buffer, count);
    // Bytes read again after a seek back are packed once; a read past a gap is not packed
    // here (Finish reads the gap).
    if (at <= m_packed && at + n > m_packed) {
        // With 100 bytes packed, a read of 50 at position 80 skips 20 and packs 30, which brings
        // m_packed to 130.
        const size_t skip = static_cast<size_t>(m_packed - at);
        Pack(static_cast<const std::uint8_t*>(buffer) + skip, n - skip, false);
    }
    return n;
}

void PackingReader::Write(const void*, size_t) {
    throw FileException(FileException::accessDenied);
}

std::uint64_t PackingReader::Seek(std::int64_t offset, SeekPosition from) {
    return m_source.Seek(offset, from);
}

void PackingReader::SetLength(std::uint64_t) {
    throw FileException(FileException::accessDenied);
}

std::optional<std::vector<std::uint8_t>> PackingReader::Finish() {
    try {
        const std::uint64_t length = m_source.GetLength();
        m_source.Seek(static_cast<std::int64_t>(m_packed), begin);
        std::vector<std::uint8_t> chunk(kFinishChunk);
        while (!m_failed && m_packed < length) {
            const size_t n = m_source.Read(
                chunk.data(), static_cast<size_t>(std::min<std::uint64_t>(chunk.size(), length - m_packed)));
            // The source ended before its stated length: no image is better than a short one.
            if (n == 0) return std::nullopt;
            Pack(chunk.data(), n, false);
        }
        Pack(nullptr, 0, true);
    } catch (const FileException&) {
        return std::nullopt;
    }
    if (m_failed) return std::nullopt;
    std::vector<std::uint8_t> packed = std::move(m_stream->out);
    packed.shrink_to_fit();
    return packed;
}

std::optional<std::vector<std::uint8_t>> UnpackBytes(const std::vector<std::uint8_t>& packed) {
    const unsigned long long size = ZSTD_getFrameContentSize(packed.data(), packed.size());
    std::vector<std::uint8_t> bytes;
    if (size != ZSTD_CONTENTSIZE_UNKNOWN && size != ZSTD_CONTENTSIZE_ERROR) {
        bytes.resize(static_cast<size_t>(size));
        const size_t n = ZSTD_decompress(bytes.data(), bytes.size(), packed.data(), packed.size());
        if (ZSTD_isError(n) || n != bytes.size()) return std::nullopt;
        return bytes;
    }
    // A streamed image does not say its size: unpacked in steps.
    ZSTD_DCtx* context = ZSTD_createDCtx();
    if (!context) return std::nullopt;
    ZSTD_inBuffer in{packed.data(), packed.size(), 0};
    // Non-zero until a frame ends, so empty input, which never enters the loop, gives nothing.
    size_t left = 1;
    while (in.pos < in.size) {
        const size_t used = bytes.size();
        bytes.resize(used + ZSTD_DStreamOutSize());
        ZSTD_outBuffer out{bytes.data() + used, ZSTD_DStreamOutSize(), 0};
        left = ZSTD_decompressStream(context, &out, &in);
        bytes.resize(used + out.pos);
        if (ZSTD_isError(left)) break;
        if (left == 0 && in.pos < in.size) {
            left = 1;  // more than one frame: not ours
            break;
        }
    }
    ZSTD_freeDCtx(context);
    // Input that stops inside its frame leaves a non-zero size hint here.
    if (ZSTD_isError(left) || left != 0) return std::nullopt;
    return bytes;
}

}  // namespace plat
