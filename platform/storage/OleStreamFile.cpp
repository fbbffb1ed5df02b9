#include "platform/storage/OleStreamFile.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

// Writes up to this size are gathered.
constexpr size_t kGatherBytes = 64 * 1024;

}  // namespace

OleStreamFile::~OleStreamFile() {
    if (!m_stream) return;
    try {
        WriteGathered();
    } catch (const FileException&) {
    }
    m_stream->Release();
}

void OleStreamFile::Attach(IStream* stream) {
    if (m_stream && m_stream != stream) {
        try {
            WriteGathered();
        } catch (const FileException&) {
        }
        m_stream->Release();
    }
    m_gatheredSize = 0;
    m_gathering = false;
    m_stream = stream;
}

IStream* OleStreamFile::Detach() {
    m_gathering = false;
    if (m_stream) WriteGathered();
    IStream* stream = m_stream;
    m_stream = nullptr;
    return stream;
}

IStream& OleStreamFile::Stream() const {
    if (!m_stream) throw FileException(FileException::genericException);
    m_gathering = false;
    if (m_gatheredSize) WriteGathered();
    return *m_stream;
}

void OleStreamFile::WriteGathered() const {
    if (!m_gatheredSize) return;
    // Emptied first: a failed write is reported once, not again by the destructor.
    const size_t size = m_gatheredSize;
    m_gatheredSize = 0;
    WriteThrough(m_gathered.get(), size);
}

void OleStreamFile::Throw(HRESULT hr) {
    throw FileException(FileCauseFromStatus(hr));
}

size_t OleStreamFile::Read(void* buffer, size_t count) {
    IStream& stream = Stream();
    auto* out = static_cast<std::uint8_t*>(buffer);
    size_t total = 0;
    while (total < count) {
        const ULONG chunk = static_cast<ULONG>(std::min<size_t>(count - total, 0x40000000));
        ULONG got = 0;
        const HRESULT hr = stream.Read(out + total, chunk, &got);
        if (FAILED(hr)) Throw(hr);
        total += got;
        if (got < chunk) break;
    }
    return total;
}

void OleStreamFile::Write(const void* buffer, size_t count) {
    if (!m_stream) throw FileException(FileException::genericException);
    if (count == 0) return;
    // The first write after any other call goes through, so a stream that takes no writes
    // says so at once; the small writes after it are gathered.
    if (!m_gathering || count >= kGatherBytes) {
        WriteGathered();
        WriteThrough(buffer, count);
        m_gathering = true;
        return;
    }
    if (m_gatheredSize + count > kGatherBytes) WriteGathered();
    if (!m_gathered) m_gathered = std::make_unique<std::uint8_t[]>(kGatherBytes);
    std::memcpy(m_gathered.get() + m_gatheredSize, buffer, count);
    m_gatheredSize += count;
}

void OleStreamFile::WriteThrough(const void* buffer, size_t count) const {
    IStream& stream = *m_stream;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    size_t total = 0;
    while (total < count) {
        const ULONG chunk = static_cast<ULONG>(std::min<size_t>(count - total, 0x40000000));
        ULONG put = 0;
        const HRESULT hr = stream.Write(in + total, chunk, &put);
        if (FAILED(hr)) Throw(hr);
        if (put != chunk) throw FileException(FileException::diskFull);
        total += put;
    }
}

std::uint64_t OleStreamFile::Seek(std::int64_t offset, SeekPosition from) {
    std::uint64_t pos = 0;
    const DWORD origin = from == begin ? STREAM_SEEK_SET : from == current ? STREAM_SEEK_CUR : STREAM_SEEK_END;
    const HRESULT hr = Stream().Seek(offset, origin, &pos);
    if (hr == STG_E_INVALIDFUNCTION) throw FileException(FileException::badSeek);
    if (FAILED(hr)) Throw(hr);
    return pos;
}

std::uint64_t OleStreamFile::GetPosition() const {
    std::uint64_t pos = 0;
    const HRESULT hr = Stream().Seek(0, STREAM_SEEK_CUR, &pos);
    if (FAILED(hr)) Throw(hr);
    return pos;
}

std::uint64_t OleStreamFile::GetLength() const {
    STATSTG stat;
    const HRESULT hr = Stream().Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) Throw(hr);
    return stat.cbSize;
}

void OleStreamFile::SetLength(std::uint64_t length) {
    const HRESULT hr = Stream().SetSize(length);
    if (FAILED(hr)) Throw(hr);
}

void OleStreamFile::Flush() {
    if (!m_stream) return;
    WriteGathered();
    const HRESULT hr = m_stream->Commit(STGC_DEFAULT);
    if (FAILED(hr)) Throw(hr);
}

void OleStreamFile::Close() {
    if (IStream* stream = Detach()) stream->Release();
}

void OleStreamFile::Abort() {
    m_gatheredSize = 0;
    if (IStream* stream = Detach()) {
        stream->Revert();
        stream->Release();
    }
}

}  // namespace plat
