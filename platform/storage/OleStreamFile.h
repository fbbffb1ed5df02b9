#pragma once
// The framework's stream file: a stream of a compound file used as a File, so that
// archives can be written over it. Small writes are gathered and handed to the stream in
// blocks; every other call (and Detach, Close, the destructor) hands them over first, so the
// file as seen through it is always whole.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/PlatformApi.h"
#include "platform/file/File.h"
#include "platform/storage/Storage.h"

QV_PLATFORM_API_BEGIN

namespace plat {

class OleStreamFile : public File {
public:
    OleStreamFile() = default;
    // Takes over the caller's reference to the stream (no AddRef), as Attach does.
    explicit OleStreamFile(IStream* stream) : m_stream(stream) {}
    // Releases a stream still attached.
    ~OleStreamFile() override;
    OleStreamFile(const OleStreamFile&) = delete;
    OleStreamFile& operator=(const OleStreamFile&) = delete;

    void Attach(IStream* stream);
    // Hands the stream back, with every byte written, without releasing it.
    IStream* Detach();

    // Failures throw FileException with the cause of the stream's status.
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    std::uint64_t Seek(std::int64_t offset, SeekPosition from) override;
    std::uint64_t GetPosition() const override;
    std::uint64_t GetLength() const override;
    void SetLength(std::uint64_t length) override;
    void Flush() override;
    // Releases the stream.
    void Close() override;
    // Releases the stream after reverting it, and never throws: a file being created is
    // then abandoned and any old file of that name kept (see IStream::Revert).
    void Abort();

private:
    // The stream, with the gathered bytes written to it.
    IStream& Stream() const;
    void WriteGathered() const;
    void WriteThrough(const void* buffer, size_t count) const;
    [[noreturn]] static void Throw(HRESULT hr);

    IStream* m_stream = nullptr;
    mutable std::unique_ptr<std::uint8_t[]> m_gathered;  // made at the first gathered write
    mutable size_t m_gatheredSize = 0;
    mutable bool m_gathering = false;  // a write went through since the last other call
};

}  // namespace plat

QV_PLATFORM_API_END
