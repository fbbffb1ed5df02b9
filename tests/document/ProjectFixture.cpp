#include "document/ProjectFixture.h"

#include <fstream>
#include <iterator>

#include "model/Calculation.h"
#include "platform/storage/OleStreamFile.h"

namespace qvdoc {

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ReadMainStream(const std::filesystem::path& path) {
    plat::IStorage* root = nullptr;
    if (plat::StgOpenStorage(W(path), plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE, &root) != S_OK) return {};
    plat::IStream* stream = nullptr;
    std::vector<std::uint8_t> bytes;
    if (root->OpenStream(L"MAIN", plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE, &stream) == S_OK) {
        std::uint8_t buffer[4096];
        ULONG got = 0;
        while (stream->Read(buffer, sizeof buffer, &got) == S_OK && got > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        stream->Release();
    }
    root->Release();
    return bytes;
}

void WriteMainStream(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    constexpr DWORD mode = plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE;
    plat::IStorage* root = nullptr;
    ASSERT_EQ(plat::StgCreateDocfile(W(path), mode, &root), S_OK);
    plat::IStream* stream = nullptr;
    ASSERT_EQ(root->CreateStream(L"MAIN", mode, &stream), S_OK);
    ULONG written = 0;
    if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    stream->Release();
    root->Release();
}

BVCalculationCmd* AddCalculation(BVFlowline& macro, const std::vector<std::wstring>& lines) {
    auto* icon = new BVCalculationCmd;
    for (const auto& line : lines) icon->AddCalculation(line);
    // Before the end icon.
    const auto icons = macro.GetCommands();
    macro.InsertCommand(icon, icons.size() >= 2 ? icons[icons.size() - 2] : nullptr);
    return icon;
}

}  // namespace qvdoc
