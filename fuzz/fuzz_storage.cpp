// Opens arbitrary bytes as a compound file, lists every storage and reads every stream.
#include <cstdint>
#include <vector>

#include "FuzzBound.h"
#include "platform/storage/Storage.h"

namespace {

void Walk(plat::IStorage* storage, int depth) {
    if (depth > 16) return;
    plat::IEnumSTATSTG* elements = nullptr;
    if (FAILED(storage->EnumElements(&elements))) return;
    plat::STATSTG item;
    ULONG fetched = 0;
    while (elements->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        constexpr DWORD mode = plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE;
        if (item.type == plat::STGTY_STORAGE) {
            plat::IStorage* child = nullptr;
            if (SUCCEEDED(storage->OpenStorage(item.pwcsName, mode, &child))) {
                plat::STATSTG stat;
                child->Stat(&stat, plat::STATFLAG_DEFAULT);
                Walk(child, depth + 1);
                child->Release();
            }
        } else {
            plat::IStream* stream = nullptr;
            if (SUCCEEDED(storage->OpenStream(item.pwcsName, mode, &stream))) {
                std::uint8_t buffer[4096];
                ULONG got = 0;
                while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0) {
                }
                stream->Seek(-1, plat::STREAM_SEEK_END, nullptr);
                stream->Read(buffer, 1, &got);
                stream->Release();
            }
        }
    }
    elements->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    plat::IStorage* root = nullptr;
    if (SUCCEEDED(plat::StgOpenStorageOnMemory(std::vector<std::uint8_t>(data, data + size), &root))) {
        Walk(root, 0);
        root->Release();
    }
    return 0;
}
