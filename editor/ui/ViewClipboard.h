#pragma once
// The icon clipboard of the model over the system clipboard.
#include "model/BVFlowView.h"

class ViewClipboard : public BVClipboard {
public:
    bool Put(const std::vector<std::pair<std::wstring, std::vector<std::uint8_t>>>& blocks,
             const std::wstring& text) override;
    bool Get(const std::wstring& format, std::vector<std::uint8_t>& data) override;
    // True when the clipboard holds a block of either icon format.
    static bool HasIcons();
};
