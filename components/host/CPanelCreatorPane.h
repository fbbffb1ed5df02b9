#pragma once
// The simulation panel without its window: the background item, the z-ordered item list
// (head on top), the pane's docking record and that of its properties pane, the panel
// record of the project file, and the painting of the panel through the drawing layer.
// The panel pane window derives from it and overrides the window operations, which do
// nothing here.
#include <memory>
#include <optional>
#include <vector>

#include "components/host/CPanelCreator.h"
#include "components/host/CPanelItem.h"
#include "components/host/PanelOwnerWnd.h"
#include "model/BVPanelCommands.h"

class CBrevantoDoc;

// A docking pane's record as the framework stores it: 44 bytes.
struct PanelDockState {
    static constexpr DWORD kAlignMask = 0xF000;
    static constexpr DWORD kAlignLeft = 0x1000;
    static constexpr DWORD kAlignTop = 0x2000;
    static constexpr DWORD kAlignRight = 0x4000;
    static constexpr DWORD kAlignBottom = 0x8000;

    DWORD alignment = kAlignBottom;  // the alignment bits of the pane's style
    bool visible = true;
    RECT floatingRect{};  // the floating frame's window rectangle (screen)
    RECT dockedRect{};    // the recent docked rectangle
    bool floating = false;

    void Serialize(plat::Archive& ar);
    bool operator==(const PanelDockState&) const = default;
};

class CPanelCreatorPane : public plat::Object, public CPanelOwnerWnd, public BVPanelCommands {
    QV_DECLARE_SERIAL(CPanelCreatorPane)
public:
    using ItemList = std::vector<std::unique_ptr<CPanelItem>>;
    // The colour the off-screen buffer starts with.
    static constexpr COLORREF kBufferColour = 0xD8E9EC;

    CPanelCreatorPane();
    ~CPanelCreatorPane() override;
    CPanelCreatorPane(const CPanelCreatorPane&) = delete;
    CPanelCreatorPane& operator=(const CPanelCreatorPane&) = delete;

    // The panel record: docking state, background item, item list. Reading appends to the
    // list and gives every item read this pane as its owner.
    void Serialize(plat::Archive& ar) override;
    // The properties pane's docking record; false and nothing written when there is none.
    bool SerializePropertiesPane(plat::Archive& ar);
    // Reads the properties pane's record (the properties pane is made from it).
    void CreatePropertiesPaneFromArchive(plat::Archive& ar);
    // A properties pane in its first place: right side, 200 x 500, visible.
    bool CreatePropertiesPane();
    bool HasPropertiesPane() const { return m_propertiesState.has_value(); }
    const std::optional<PanelDockState>& GetPropertiesPaneState() const { return m_propertiesState; }

    // Attaches the background item to this pane, naming it when it has no name.
    void InitBackground(const std::wstring& name);
    // The pane of a new panel: caption and rectangle, docked at the bottom and visible.
    void SetUpNewPane(CBrevantoDoc* document, const std::wstring& caption, const RECT& rect);

    CPanelCreator& GetBackground() { return m_background; }
    const CPanelCreator& GetBackground() const { return m_background; }
    const ItemList& GetItems() const { return m_items; }
    // Appends at the tail (the bottom of the z-order), as reading does.
    CPanelItem* AppendItem(std::unique_ptr<CPanelItem> item);
    // The first item, head to tail, with that name exactly; null when none.
    CPanelItem* FindItem(const std::wstring& name) const;
    // The topmost item whose hit test accepts the point; null when none.
    CPanelItem* HitTest(POINT point) const;

    const PanelDockState& GetDockState() const { return m_dockState; }
    void SetDockState(const PanelDockState& state) { m_dockState = state; }
    CBrevantoDoc* GetDocument() const { return m_document; }
    void SetDocument(CBrevantoDoc* document) { m_document = document; }

    // Paints the panel into dc over the client area: background colour, picture by its
    // mode, grid dots, then the items from the tail to the head. Items (and the
    // background) found modified mark the document modified and are cleared.
    void Paint(plat::DC& dc, SIZE client);

    // --- The owner window of the items (no window here) ---------------------------------
    bool IsWindow() const override { return false; }
    void InvalidateAndUpdate() override {}
    std::unique_ptr<plat::DC> GetMeasureDC() override { return nullptr; }
    SIZE GetGridSize() const override { return m_background.GetGridSize(); }
    bool IsSnapToGrid() const override { return m_background.IsSnapToGrid(); }

    // --- Run-time panel object commands (CPanelObjectCommands.cpp) ------------------------
    bool ExecuteObjectCommand(BVExecContext& context, BVCommand* icon, const std::wstring& objectName, int command,
                              bool returnsValue, int parameterCount, const std::wstring* parameters) override;
    // The first item, head to tail, with that name ignoring letter case; null when none.
    CPanelItem* FindItemByName(const std::wstring& name) const;

private:
    void PaintPicture(plat::DC& dc, SIZE client);
    void CollectModified(CPanelItem& item);

    PanelDockState m_dockState;
    CPanelCreator m_background;
    ItemList m_items;
    std::optional<PanelDockState> m_propertiesState;
    CBrevantoDoc* m_document = nullptr;
};
