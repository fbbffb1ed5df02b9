// Arbitrary bytes as the stored window layout: the first line a window's placement ("ten
// numbers" of the profile's "WindowPlacement" section), the rest the docking workspace's XML
// of the "Workspace" section. A placement that parses formats back to itself and is kept on
// every virtual screen tried; the workspace's entries keep their coordinates in range.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzBound.h"
#include "app/ui/WindowPlacements.h"
#include "platform/text/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t line = bytes.find('\n');
    const std::wstring placementText = plat::FromUtf8(bytes.substr(0, line));
    WindowPlacement placement;
    if (ParsePlacement(placementText, placement)) {
        WindowPlacement again;
        if (!ParsePlacement(FormatPlacement(placement), again) || !(again == placement)) std::abort();
        const VirtualScreen screens[] = {
            {0, 0, 1280, 1024}, {-1920, 0, 3840, 1080}, {0, 0, 0, 0}, {-2147483647 - 1, 0, 2147483647, 1}};
        for (const VirtualScreen& screen : screens) {
            const RECT kept = KeepOnVirtualScreen(placement.normalPosition, screen);
            const std::int64_t width = std::int64_t{placement.normalPosition.right} - placement.normalPosition.left;
            // A rectangle that fits the screen keeps its size and lands on it.
            if (width >= 0 && width <= screen.width &&
                std::int64_t{placement.normalPosition.bottom} - placement.normalPosition.top <= screen.height &&
                placement.normalPosition.bottom >= placement.normalPosition.top) {
                if (std::int64_t{kept.right} - kept.left != width) std::abort();
                if (kept.left < screen.x) std::abort();
            }
        }
    }
    if (line == std::string::npos) return 0;
    for (const WorkspaceEntry& e : ReadWorkspaceXml(plat::FromUtf8(bytes.substr(line + 1)))) {
        for (int v : {e.x0, e.y0, e.x1, e.y1})
            if (v < -kWorkspaceCoordinateLimit || v > kWorkspaceCoordinateLimit) std::abort();
        (void)(std::max(1, e.x1 - e.x0) + std::max(1, e.y1 - e.y0));
    }
    return 0;
}
