#pragma once
// A tree control with a selection of several items. The tree's caret (the focused item) is kept
// apart from the selection; Ctrl and Shift clicks, Shift with the arrow keys and a rubber band
// over empty space select as in a file list. Every selection change of an item goes through
// SetItemStateEx and is announced to the parent, one item at a time, with
// wxEVT_TREE_SEL_CHANGING (which the parent may veto) and wxEVT_TREE_SEL_CHANGED: selecting,
// GetItem() is the item; deselecting, GetOldItem() is. With multi-selection off the control is
// a plain tree control.
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <set>
#include <vector>

#include "platform/types.h"
#include "support/SupportApi.h"

// Item state bits as the tree shows them; bit 0 is this control's: the item is the caret.
inline constexpr UINT TVIS_FOCUSED = 0x0001;
inline constexpr UINT TVIS_SELECTED = 0x0002;
inline constexpr UINT TVIS_DROPHILITED = 0x0008;
inline constexpr UINT TVIS_BOLD = 0x0010;
inline constexpr UINT TVIS_EXPANDED = 0x0020;

class QV_SUPPORT_API CMultiTree : public wxTreeCtrl {
public:
    static constexpr int kBandTimer = 75;

    CMultiTree();
    CMultiTree(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE);

    bool SetItemStateEx(const wxTreeItemId& item, UINT state, UINT mask);
    UINT GetItemStateEx(const wxTreeItemId& item, UINT mask) const;

    wxTreeItemId GetFirstSelectedItem() const;
    wxTreeItemId GetNextSelectedItem(const wxTreeItemId& item) const;
    void GetSelectedItems(std::vector<wxTreeItemId>& list) const;
    size_t GetSelectedCount() const;

    // With an item: selects it and makes it the caret. With none: deselects every visible item.
    // (select false deselects the item.)
    void SelectItem(const wxTreeItemId& item, bool select = true) override;
    // Makes the item the caret without changing any selection; with none the caret goes.
    void FocusItem(const wxTreeItemId& item);
    bool SetMultiSelect(bool multi);
    bool IsMultiSelect() const { return m_multiSelect; }
    void SelectAll(bool select);
    void SelectAllExcept(bool select, const wxTreeItemId& except);
    void SelectRange(const wxTreeItemId& a, const wxTreeItemId& b, bool deselectOthers);
    // Returns whether one of the changed items was the caret.
    bool SelectChildren(const wxTreeItemId& item, bool select, bool recursive);

    // Drag notifications (wxEVT_TREE_BEGIN_DRAG/RDRAG) are not sent when disabled.
    void SetDragDropDisabled(bool disabled) { m_noDragDrop = disabled; }
    bool IsNotifying() const { return m_notifying; }

    wxTreeItemId GetCaret() const { return wxTreeItemId(m_current); }
    wxTreeItemId GetAnchor() const { return m_anchor; }
    // The items shown when scrolled into view: the root's expanded branches, in order.
    wxTreeItemId GetFirstVisibleInOrder() const;
    wxTreeItemId GetNextVisibleInOrder(const wxTreeItemId& item) const;
    wxTreeItemId GetPrevVisibleInOrder(const wxTreeItemId& item) const;
    // Every item of that order, in one walk.
    std::vector<wxTreeItemId> VisibleItems() const;
    bool IsBanding() const { return m_band.active; }

private:
    enum class Press { None, Item, Band, Default };

    void Init();
    bool SetNativeState(const wxTreeItemId& item, UINT state, UINT mask);
    // Sets the item's selection mark without notifications and without moving the caret.
    void MarkSelected(const wxTreeItemId& item, bool select);
    void SetCaretItem(const wxTreeItemId& item);
    void ClearCaret();
    bool Notify(wxEventType type, const wxTreeItemId& item, bool selecting);
    void SendClick(bool right);

    void OnButtonDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnButtonUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnCollapsing(wxTreeEvent& event);
    void OnOwnSelection(wxTreeEvent& event);
    void OnPaintWithBand(wxPaintEvent& event);
    void OnBandTimer(wxTimerEvent& event);

    void ItemClick(const wxMouseEvent& event);
    void ItemDrag();
    void TrackBand(const wxPoint& mouse);
    void EndBand(bool escape);
    bool BeyondDragDistance(const wxPoint& point) const;

    bool m_multiSelect = true;
    wxTreeItemId m_anchor;
    bool m_notifying = false;
    bool m_noDragDrop = false;
    int m_internal = 0;

    Press m_press = Press::None;
    bool m_rightButton = false;
    wxTreeItemId m_pressItem;
    wxPoint m_pressPoint;
    bool m_pressCtrl = false;
    bool m_pressShift = false;

    struct Band {
        bool active = false;
        bool moved = false;
        wxPoint start;  // in content coordinates: it scrolls with the tree
        wxPoint mouse;  // client coordinates
        std::set<void*> remembered;
    } m_band;
    wxTimer m_bandTimer;
};
