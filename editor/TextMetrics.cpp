#include "editor/TextMetrics.h"

namespace {

class DeviceMetrics : public TextMetricsSource {
public:
    SIZE Extent(const plat::DC& dc, std::wstring_view line) const override { return dc.GetTextExtent(line); }
    int FontHeight(const plat::DC& dc) const override { return dc.GetTextMetrics().tmHeight; }
};

}  // namespace

const TextMetricsSource& DeviceTextMetrics() {
    static const DeviceMetrics metrics;
    return metrics;
}
