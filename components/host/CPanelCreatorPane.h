#pragma once
// The simulation panel without its window: the background item, the z-ordered item list
// (head on top), the selection and its trackers, the pane's docking record and that of its
// properties pane, the panel record of the project file, the painting of the panel through
// the drawing layer, and the editing the window's mouse, keys, menu and commands lead to.
// The panel pane window derives from it and overrides the window operations, which do
// nothing here.
#include <memory>
#include <optional>
#include <vector>

#include "components/host/CMultiPanelTracker.h"
#include "components/host/CPanelCreator.h"
#include "components/host/CPanelItem.h"
#include "components/host/PanelOwnerWnd.h"
#include "model/BVPanelCommands.h"

class BVComponent;
class CBrevantoDoc;
class CPanelComponent;
class CPanelCreatorPane;

// What the panel asks of the project document about its components: the current component,
// and the commands that act on the selected one.
class CPanelComponentActions {
public:
    virtual ~CPanelComponentActions() = default;
    virtual void SetCurrentComponent(BVComponent* component) = 0;
    virtual bool IsComponentSelected() = 0;
    // Removes the selected component (asking first); it calls RemoveComponent on the pane.
    virtual bool RemoveSelectedComponent() = 0;
    virtual void ShowComponentProperties(bool show) = 0;
    virtual void EditPinConnections() = 0;
};

// The actions as the project document carries them out (the pane's document at the time
// of each call; nothing without one).
class CDocumentComponentActions final : public CPanelComponentActions {
public:
    explicit CDocumentComponentActions(const CPanelCreatorPane& pane) : m_pane(pane) {}
    void SetCurrentComponent(BVComponent* component) override;
    bool IsComponentSelected() override;
    bool RemoveSelectedComponent() override;
    void ShowComponentProperties(bool show) override;
    void EditPinConnections() override;

private:
    const CPanelCreatorPane& m_pane;
};

// The pane's commands, its context menu and its window id.
enum PanelCommandId : UINT {
    kCmdPanelComponentHelp = 637,
    kCmdPanelItemProperties = 32930,
    kCmdPanelDelete = 32992,
    kCmdPanelBringToFront = 32993,
    kCmdPanelShowProperties = 32994,
    kCmdPanelSendToBack = 32995,
    kCmdPanelDuplicate = 33007,
    kCmdPanelComponentProperties = 33201,
    kCmdPanelPinConnections = 33202,
    kCmdPanelCustomiseCode = 33203,
    kCmdPanelHelp = 57670,
};
constexpr UINT kPanelContextMenu = 194;
constexpr UINT kPanelPaneId = 33014;
constexpr UINT kPanelHelpContext = 164086;

// Which sub-menu of the context menu to show, and its entries to grey.
struct PanelContextMenu {
    int subMenu = 0;
    std::vector<UINT> disabled;
};

// A docking pane's record as the framework stores it: 44 bytes.
// The largest window coordinate (either sign) a pane's rectangles may have: X11 keeps window
// positions and sizes in 16 bits.
inline constexpr LONG kPaneCoordinateLimit = 32767;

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

    // The process-wide point the next new item is placed at; every placement moves it on
    // by (16, 16). It starts at (0, 0) and returns there when a pane is destroyed.
    static POINT GetNextPlacementPoint();
    static POINT TakePlacementPoint();
    static void ResetPlacementPoint();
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
    void SetPropertiesPaneState(const PanelDockState& state) { m_propertiesState = state; }

    // Attaches the background item to this pane, naming it when it has no name.
    void InitBackground(const std::wstring& name);
    // The pane's window: takes the document, the caption (also the background's text), the
    // rectangle and the docking (alignment bits of PanelDockState, floating, visible). Here
    // only the record is kept; the window derives and makes itself. False when it cannot.
    virtual bool CreatePane(CBrevantoDoc* document, const std::wstring& caption, const RECT& rect, bool floating,
                            bool visible, DWORD alignment, DWORD style);
    // CreatePane from the record read by Serialize.
    virtual bool CreateFromState(CBrevantoDoc* document);
    // The window style the main frame passes.
    static constexpr DWORD kPaneStyle = 0x56001440;
    // The alignment of a new panel: the bottom, with a top border.
    static constexpr DWORD kNewPaneAlignment = 0x8200;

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
    // background) found modified mark the document modified and are cleared. With an area
    // (the part of the window to be painted again) the drawing is clipped to it and the
    // components outside it are not drawn.
    void Paint(plat::DC& dc, SIZE client, const RECT* area = nullptr);

    // --- Items ------------------------------------------------------------------------------
    // Inserts by the z-order rule: windowed components on top, then windowless components,
    // then every other item, the newest on top of its group. Marks the document modified.
    bool AddItem(std::unique_ptr<CPanelItem> item);
    // Takes the item out of the list and deletes it; false when it is not in the list.
    bool RemoveItem(CPanelItem* item);
    // To the top of its group.
    bool BringToFront(CPanelItem* item);
    // To the bottom of the whole list.
    bool SendToBack(CPanelItem* item);
    // Every item, head to tail, lying wholly or partly inside the rectangle.
    void GetItemsInRect(const RECT& rect, std::vector<CPanelItem*>& out) const;

    bool AddText(const std::wstring& text);
    bool AddShape(const std::wstring& kind);
    bool AddBevel(const std::wstring& style);
    bool AddLine();
    // False when the picture does not load (nothing is added then).
    bool AddImage(const std::wstring& path);
    // Binds the item of that component's name again, or adds a new one at the next point.
    CPanelComponent* AddComponent(BVComponent* component);
    bool RemoveComponent(BVComponent* component);

    // --- Selection -----------------------------------------------------------------------------
    void Select(CPanelItem* item);
    CPanelItem* GetCurrentItem() const { return m_current; }
    bool HasSelection() const { return m_current != nullptr; }
    // The current item is a component item.
    bool IsComponentSelected() const;
    void RefreshSelectedComponent();
    void RefreshComponents();
    CMultiPanelTracker& GetTracker() { return *m_tracker; }
    // The component the document takes as current (the pane's own record when no document
    // actions are connected).
    BVComponent* GetCurrentComponent() const { return m_currentComponent; }
    // Other actions than the document's (null: the document's again).
    void SetComponentActions(CPanelComponentActions* actions) { m_componentActions = actions; }
    // The actions in force: those set, else the document's; null without either.
    CPanelComponentActions* GetComponentActions() const;

    // 0 editing, 1 simulating; returns the previous mode. The grid is hidden while
    // simulating without changing the panel's own grid setting.
    int SetSimulationMode(int mode);
    int GetSimulationMode() const { return m_simulationMode; }
    void Redraw();

    // --- Commands ------------------------------------------------------------------------------
    bool Duplicate();
    bool DoBringToFront();
    bool DoSendToBack();
    // The delete command: the document removes a selected component; another item is
    // removed after the user agreed (text 164).
    bool DeleteSelection();
    bool IsCommandEnabled(UINT id) const;
    // False when the id is not one of the pane's commands or it did nothing.
    bool OnCommand(UINT id);
    PanelContextMenu GetContextMenu(bool onItem) const;

    // --- Mouse and keys (client coordinates); true when the message was consumed ------------
    bool OnLeftButtonDown(POINT point, bool ctrl, CPanelTrackerLoop* loop);
    bool OnRightButtonDown(POINT point);
    // Simulation mode: mouse moves and button releases go to the control under the pointer
    // (or to the one the button went down on); keys go to the control last under the pointer.
    bool OnSimulationMouse(UINT message, POINT point, DWORD keys);
    bool OnSimulationKey(UINT message, DWORD key);
    // Delete released while the pane has the focus.
    bool OnDeleteKeyUp();
    // The tracker cursor index over the selection; -1 when the window's own cursor applies.
    int GetCursorAt(POINT point);

    // --- Properties pane --------------------------------------------------------------------
    virtual void ShowPropertiesPane(bool show);
    virtual bool IsPropertiesPaneVisible() const;

    // --- The owner window of the items (no window here) ---------------------------------
    bool IsWindow() const override { return false; }
    void InvalidateAndUpdate() override {}
    void MarkForRepaint(const RECT& rect) override { InvalidateItemRect(rect); }
    std::unique_ptr<plat::DC> GetMeasureDC() override { return nullptr; }
    SIZE GetGridSize() const override { return m_background.GetGridSize(); }
    bool IsSnapToGrid() const override { return m_background.IsSnapToGrid(); }

    // --- Run-time panel object commands (CPanelObjectCommands.cpp) ------------------------
    bool ExecuteObjectCommand(BVExecContext& context, BVCommand* icon, const std::wstring& objectName, int command,
                              bool returnsValue, int parameterCount, const std::wstring* parameters) override;
    // The first item, head to tail, with that name ignoring letter case; null when none.
    CPanelItem* FindItemByName(const std::wstring& name) const;

protected:
    // --- Window operations, nothing without a window -------------------------------------
    // Makes the window for the docking record now held.
    virtual bool CreatePaneWindow(const std::wstring& caption, const RECT& rect, DWORD style) { return true; }
    virtual void InvalidateItemRect(const RECT& rect) {}
    virtual void ShowContextMenu(const PanelContextMenu& menu, POINT clientPoint) {}
    // The properties pane shows the item's entries (the background's for none).
    virtual void ShowItemProperties(CPanelItem* item) {}
    virtual void TakeFocus() {}
    virtual void CloseAlerts() {}
    virtual void ShowHelp(UINT context) {}

private:
    void PaintPicture(plat::DC& dc, SIZE client);
    void PaintFeedback(plat::DC& dc);
    void CollectModified(CPanelItem& item);
    void InsertByZOrder(std::unique_ptr<CPanelItem> item);
    std::unique_ptr<CPanelItem> TakeOut(CPanelItem* item);
    bool AddPlaced(std::unique_ptr<CPanelItem> item);
    CPanelComponent* ComponentAt(POINT point) const;
    void SetCurrentComponent(BVComponent* component);

    PanelDockState m_dockState;
    CPanelCreator m_background;
    ItemList m_items;
    std::optional<PanelDockState> m_propertiesState;
    CBrevantoDoc* m_document = nullptr;
    CPanelItem* m_current = nullptr;
    std::unique_ptr<CMultiPanelTracker> m_tracker;
    int m_simulationMode = 0;
    BVComponent* m_currentComponent = nullptr;
    CPanelComponentActions* m_componentActions = nullptr;
    mutable CDocumentComponentActions m_documentActions{*this};
    // Simulation: the control keys go to, and the one that took the last button press.
    CPanelComponent* m_keyTarget = nullptr;
    CPanelComponent* m_mouseTarget = nullptr;
};
