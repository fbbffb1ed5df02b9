#pragma once
// What flowline editing needs of a view showing the flowline (its painter's hit tests and
// layout), of the system clipboard and of a context menu. The editor and the application
// implement them; tests use small ones of their own.
#include <cstdint>
#include <string>
#include <vector>

#include "model/BVCommand.h"

class BVFlowView {
public:
    virtual ~BVFlowView() = default;
    // 0 the icon view, 1 the source view.
    virtual int GetViewKind() const { return 0; }
    // The icon at the point and the part of it that was hit (normal hit test).
    virtual BVCommand* CommandAt(BVFlowline& flowline, std::int32_t x, std::int32_t y, int& part) = 0;
    // Insert mode: the icon whose insert anchor is nearest the point, and that anchor.
    virtual BVCommand* InsertPointAt(BVFlowline& flowline, BVPoint point, BVPoint& anchor) = 0;
    virtual std::vector<BVCommand*> CommandsInRect(BVFlowline& flowline, const BVRect& rect) = 0;
    // The laid-out size of the flowline; (0, 0) when the view cannot measure.
    virtual BVPoint GetExtent(BVFlowline& flowline) = 0;
};

// The clipboard of the windowing system: private formats by name, and Unicode text.
class BVClipboard {
public:
    virtual ~BVClipboard() = default;
    // Replaces the clipboard's content by the blocks and the text; false when it is busy.
    virtual bool Put(const std::vector<std::pair<std::wstring, std::vector<std::uint8_t>>>& blocks,
                     const std::wstring& text) = 0;
    // The block of that format; false when the clipboard has none.
    virtual bool Get(const std::wstring& format, std::vector<std::uint8_t>& data) = 0;
};

// The icon context menu's items, by command id.
class BVMenu {
public:
    virtual ~BVMenu() = default;
    virtual void Enable(int id, bool on) = 0;
    virtual void Check(int id, bool on) = 0;
};

// Names of the two private clipboard formats.
inline constexpr const wchar_t* kClipboardFormatV5 = L"Quorvanev5 Icons";
inline constexpr const wchar_t* kClipboardFormatOld = L"Quorvane Icons";
