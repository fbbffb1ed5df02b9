#pragma once
// The system clipboard with private formats by name beside a Unicode text (wxClipboard,
// which under X11 serves the blocks to other programs while this one owns the selection).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatformApi.h"

namespace plat::ui {

struct ClipboardBlock {
    std::wstring format;
    std::vector<std::uint8_t> data;
};

// Replaces the clipboard's content by the blocks and the text; false when the clipboard
// cannot be opened.
QV_PLATFORM_API bool PutOnClipboard(const std::vector<ClipboardBlock>& blocks, const std::wstring& text);
// The block of that format; false when the clipboard holds none.
QV_PLATFORM_API bool GetFromClipboard(const std::wstring& format, std::vector<std::uint8_t>& data);
QV_PLATFORM_API bool GetClipboardText(std::wstring& text);

}  // namespace plat::ui
