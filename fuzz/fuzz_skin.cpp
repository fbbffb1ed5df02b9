// Loads arbitrary bytes as a skin (up to the first NUL) and evaluates what follows as an
// expression; draws, measures and evaluates every icon part and searches its anchors. The
// skin engine's work budget holds what one input may cost: all of it within a few seconds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzBound.h"
#include "editor/Render.h"
#include "platform/gfx/CairoDC.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/text/Text.h"
#include "support/XMLTag.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound(3);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    const std::wstring skin = plat::FromUtf8(bytes.substr(0, split));
    const std::wstring expression = split == std::string::npos ? skin : plat::FromUtf8(bytes.substr(split + 1));

    Render render;
    render.SetLevelConstant(true, 3);
    int flags = 0;
    (void)render.Evaluate(expression, 0, flags, nullptr);
    if (!render.LoadText(skin)) return 0;
    render.SetNumber(L"W", 250, 3);
    render.SetNumber(L"H", 100, 3);
    render.SetNumber(L"G", 60, 3);
    render.SetDrawFlags(0xF, 0xF);
    plat::RecordingDC recording;
    plat::ImageDC image(48, 32);
    int icons = 0;
    for (XMLTag* c = render.GetRoot()->firstChild; c && icons < 64; c = c->nextSibling) {
        if (c->name != L"icon") continue;
        ++icons;
        const std::wstring name = c->GetAttribute(L"name", L"");
        const std::wstring part = c->GetAttribute(L"part", L"");
        render.EvaluateIcon(name, part, 0);
        render.DrawIcon(name, part, POINT{10, 10}, &recording);
        render.DrawIcon(name, part, POINT{24, 16}, &image);
        RECT box;
        render.MeasureIcon(name, part, box, &recording);
        POINT p;
        render.FindAnchor(name, part, L"in", p);
        (void)render.GetIconNumber(name, part, L"always", 0);
    }
    (void)render.Evaluate(expression, 0, flags, render.GetRoot());
    (void)render.GetSetting(L"area", L"width", Render::Value(250));
    return 0;
}
