// The panel pane's editing: adding, removing and ordering items, the selection, simulation
// mode, the pane's commands and context menu, and what the window's mouse and keys do.
#include <algorithm>

#include "components/host/BVComponent.h"
#include "components/host/CPanelBevel.h"
#include "components/host/CPanelComponent.h"
#include "components/host/CPanelCreatorPane.h"
#include "components/host/CPanelImage.h"
#include "components/host/CPanelLine.h"
#include "components/host/CPanelShape.h"
#include "components/host/CPanelText.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "document/CBrevantoDoc.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

using namespace paneltrack;

namespace {

// One point for the whole program, not one per pane: items placed on different panes draw from the
// same sequence until ResetPlacementPoint sets it back.
POINT g_nextPlacement{0, 0};

// The order in which InsertByZOrder keeps the item list: windowed components first, then
// windowless ones, then items that are not components. The front of the list is the front of the
// panel.
enum ZGroup { kWindowedComponent, kWindowlessComponent, kOtherItem };

ZGroup GroupOf(const CPanelItem& item) {
    const auto* component = dynamic_cast<const CPanelComponent*>(&item);
    if (!component) return kOtherItem;
    return component->IsWindowless() ? kWindowlessComponent : kWindowedComponent;
}

}  // namespace

POINT CPanelCreatorPane::GetNextPlacementPoint() {
    return g_nextPlacement;
}

// Returns the current point and moves the stored one on by 16 both ways, so successive items don't
// cover each other exactly: after a reset the first lands at 0,0, the second at 16,16, the third
// at 32,32.
POINT CPanelCreatorPane::TakePlacementPoint() {
    const POINT point = g_nextPlacement;
    g_nextPlacement = POINT{PanelAdd(point.x, 16), PanelAdd(point.y, 16)};
    return point;
}

void CPanelCreatorPane::ResetPlacementPoint() {
    g_nextPlacement = POINT{0, 0};
}

// --- Items ---------------------------------------------------------------------------------------

void CPanelCreatorPane::InsertByZOrder(std::unique_ptr<CPanelItem> item) {
    // The new item goes ahead of its own group's members, not behind them. With windowed A,
    // windowless B and text C in the list, a new windowless item lands between A and B, and a new
    // text between B and C. A group with no members yet gives the place where it would begin, or
    // the end of the list.
    const ZGroup group = GroupOf(*item);
    auto position = m_items.begin();
    if (group == kWindowlessComponent)
        position = std::find_if(m_items.begin(), m_items.end(),
                                [](const auto& node) { return GroupOf(*node) != kWindowedComponent; });
    else if (group == kOtherItem)
        position =
            std::find_if(m_items.begin(), m_items.end(), [](const auto& node) { return GroupOf(*node) == kOtherItem; });
    item->SetOwnerWnd(this);
    m_items.insert(position, std::move(item));
}

// Ownership passes to the caller, and the item dies if the result is dropped. The selection, the
// tracker and the key and mouse targets are left alone, so a caller that means to destroy the item
// must clear them itself, as RemoveItem does.
std::unique_ptr<CPanelItem> CPanelCreatorPane::TakeOut(CPanelItem* item) {
    auto it = std::find_if(m_items.begin(), m_items.end(), [item](const auto& node) { return node.get() == item; });
    if (it == m_items.end()) return nullptr;
    std::unique_ptr<CPanelItem> taken = std::move(*it);
    m_items.erase(it);
    return taken;
}

// Takes ownership; null is refused before anything changes. Marking the document modified and
// repainting happen here, so the Add methods and BringToFront, which end in this call, get both
// from it.
bool CPanelCreatorPane::AddItem(std::unique_ptr<CPanelItem> item) {
    if (!item) return false;
    InsertByZOrder(std::move(item));
    if (m_document) m_document->SetProgramModified(true, false);
    InvalidateAndUpdate();
    return true;
}

bool CPanelCreatorPane::RemoveItem(CPanelItem* item) {
    // The item is out of the list but still alive in this local while the tracker, the selection
    // and the targets let go of it. Destroying it sooner would leave them holding a dead pointer
    // during those calls.
    std::unique_ptr<CPanelItem> taken = TakeOut(item);
    if (!taken) return false;
    m_tracker->Clear();
    // The selection is dropped whichever item is removed, even when another one was selected.
    Select(nullptr);
    if (m_keyTarget == taken.get()) m_keyTarget = nullptr;
    if (m_mouseTarget == taken.get()) m_mouseTarget = nullptr;
    taken.reset();
    if (m_document) m_document->SetProgramModified(true, false);
    InvalidateAndUpdate();
    return true;
}

bool CPanelCreatorPane::BringToFront(CPanelItem* item) {
    std::unique_ptr<CPanelItem> taken = TakeOut(item);
    // Adding the item again puts it at the head of its own group, so a text brought to the front
    // still stays behind the components ahead of that group.
    return taken && AddItem(std::move(taken));
}

bool CPanelCreatorPane::SendToBack(CPanelItem* item) {
    std::unique_ptr<CPanelItem> taken = TakeOut(item);
    if (!taken) return false;
    // Read before the move below, which leaves the local pointer empty.
    const RECT rect = taken->GetRect();
    // The very end of the list, past the groups of InsertByZOrder: a component sent back can end
    // up behind texts and shapes.
    m_items.push_back(std::move(taken));
    // The order is part of the stored panel.
    if (m_document) m_document->SetProgramModified(true, false);
    InvalidateItemRect(rect);
    return true;
}

// Appends to the caller's vector without clearing it, in list order, front item first. The
// pointers stay owned by the pane and are good only until the item is removed.
void CPanelCreatorPane::GetItemsInRect(const RECT& rect, std::vector<CPanelItem*>& out) const {
    for (const auto& item : m_items) {
        const int meets = item->IntersectsRect(rect);
        if (meets == 1 || meets == 2) out.push_back(item.get());
    }
}

bool CPanelCreatorPane::AddPlaced(std::unique_ptr<CPanelItem> item) {
    // The item is used before AddItem can test it for null, so callers must pass a real one.
    item->SetPosition(TakePlacementPoint());
    return AddItem(std::move(item));
}

bool CPanelCreatorPane::AddText(const std::wstring& text) {
    auto item = std::make_unique<CPanelText>(this, POINT{0, 0});
    item->SetText(text);
    return AddPlaced(std::move(item));
}

bool CPanelCreatorPane::AddShape(const std::wstring& kind) {
    auto item = std::make_unique<CPanelShape>(this, POINT{0, 0}, 10, 10);
    item->SetRect(RECT{0, 0, 100, 100});
    item->SetShapeKind(kind, true);
    return AddPlaced(std::move(item));
}

bool CPanelCreatorPane::AddBevel(const std::wstring& style) {
    auto item = std::make_unique<CPanelBevel>(this, POINT{0, 0}, 10, 10);
    item->SetRect(RECT{0, 0, 100, 100});
    item->SetStyle(style);
    return AddPlaced(std::move(item));
}

bool CPanelCreatorPane::AddLine() {
    auto item = std::make_unique<CPanelLine>(this);
    item->SetRect(RECT{0, 0, 100, 100});
    // The line takes its place from the same sequence as other items, but does so here rather than
    // through AddPlaced.
    item->SetPosition(TakePlacementPoint());
    InvalidateAndUpdate();
    return AddItem(std::move(item));
}

bool CPanelCreatorPane::AddImage(const std::wstring& path) {
    auto item = std::make_unique<CPanelImage>(this, POINT{0, 0}, 10, 10);
    // Any result but S_OK is a picture that did not load.
    if (item->Load(path) != S_OK) return false;
    return AddPlaced(std::move(item));
}

// Ties a component to its item by name. An item that already bears the name is reused and keeps
// its place in the list; otherwise a new one is made at the next placement point. The returned
// item belongs to the pane.
CPanelComponent* CPanelCreatorPane::AddComponent(BVComponent* component) {
    if (!component) return nullptr;
    const std::wstring name = component->FormatName(1);
    CPanelComponent* item = nullptr;
    for (const auto& node : m_items) {
        if (node->GetName() != name) continue;
        // The search ends at the first item with this name. If that item is not a component item
        // the cast gives null, and a new item is made below.
        item = dynamic_cast<CPanelComponent*>(node.get());
        break;
    }
    if (item) {
        item->AttachComponent(component);
    } else {
        auto fresh = std::make_unique<CPanelComponent>(this);
        // Attached before AddItem, which asks the item whether it is windowless in order to choose
        // its group.
        fresh->AttachNewComponent(component, TakePlacementPoint());
        // Taken before the move: the list owns the object afterwards, but its address stays the
        // same.
        item = fresh.get();
        AddItem(std::move(fresh));
    }
    item->SetDocument(m_document);
    return item;
}

bool CPanelCreatorPane::RemoveComponent(BVComponent* component) {
    if (!component) return false;
    const std::wstring name = component->FormatName(1);
    for (const auto& node : m_items) {
        if (node->GetName() != name) continue;
        // Done while the component's item still exists, so that neither the pane nor the component
        // actions go on naming a component whose item is about to go.
        if (m_currentComponent == component) SetCurrentComponent(nullptr);
        m_keyTarget = nullptr;
        // Must leave the loop at once, because RemoveItem erases from the vector being walked and
        // the iterators are no longer valid.
        return RemoveItem(node.get());
    }
    return false;
}

// --- The document's component actions -------------------------------------------------------------

void CDocumentComponentActions::SetCurrentComponent(BVComponent* component) {
    // The document is asked for on each call rather than kept, so a pane whose document changes is
    // followed. With no document the actions do nothing or answer false.
    if (CBrevantoDoc* document = m_pane.GetDocument()) document->SetSelectedComponent(component);
}

bool CDocumentComponentActions::IsComponentSelected() {
    CBrevantoDoc* document = m_pane.GetDocument();
    return document && document->IsComponentSelected();
}

bool CDocumentComponentActions::RemoveSelectedComponent() {
    CBrevantoDoc* document = m_pane.GetDocument();
    return document && document->RemoveSelectedComponent();
}

void CDocumentComponentActions::ShowComponentProperties(bool show) {
    if (CBrevantoDoc* document = m_pane.GetDocument()) document->ShowComponentProperties(show);
}

void CDocumentComponentActions::EditPinConnections() {
    if (CBrevantoDoc* document = m_pane.GetDocument()) document->EditPinConnections();
}

// Actions set on the pane win over the document's own. The result is null when there are neither
// actions nor a document, so callers have to test it.
CPanelComponentActions* CPanelCreatorPane::GetComponentActions() const {
    if (m_componentActions) return m_componentActions;
    return m_document ? &m_documentActions : nullptr;
}

// --- Selection -----------------------------------------------------------------------------------

void CPanelCreatorPane::SetCurrentComponent(BVComponent* component) {
    m_currentComponent = component;
    if (CPanelComponentActions* actions = GetComponentActions()) actions->SetCurrentComponent(component);
}

// Sets the one item whose properties are shown, and null shows the background's instead. The
// tracker's set of marked items is separate and is not touched here: callers keep the two in step.
void CPanelCreatorPane::Select(CPanelItem* item) {
    m_current = item;
    if (!item) {
        ShowItemProperties(&m_background);
        SetCurrentComponent(nullptr);
        return;
    }
    ShowItemProperties(item);
    if (!CPanelLine::IsPanelLine(item)) {
        auto* component = dynamic_cast<CPanelComponent*>(item);
        SetCurrentComponent(component ? component->GetComponent() : nullptr);
    }
    // The repainted area is 5 larger than the item on each side, to take in what is drawn around
    // its edge.
    InvalidateItemRect(Inflate(item->GetRect(), 5, 5));
}

bool CPanelCreatorPane::IsComponentSelected() const {
    // Goes by the pane's own current item, whereas the component actions answer from the
    // document's selection. DeleteSelection uses this one only when there are no actions.
    return dynamic_cast<CPanelComponent*>(m_current) != nullptr;
}

void CPanelCreatorPane::RefreshSelectedComponent() {
    auto* component = dynamic_cast<CPanelComponent*>(m_current);
    if (!component) return;
    component->Refresh();
    InvalidateAndUpdate();
}

void CPanelCreatorPane::RefreshComponents() {
    for (const auto& node : m_items)
        if (auto* component = dynamic_cast<CPanelComponent*>(node.get())) component->Refresh();
    InvalidateAndUpdate();
}

// Returns the mode that was in force, so a caller can put it back later. Only 0, editing, and 1,
// simulation, are taken; another value leaves the mode alone, though the selection has been
// cleared by then.
int CPanelCreatorPane::SetSimulationMode(int mode) {
    const int previous = m_simulationMode;
    m_tracker->Clear();
    Select(nullptr);
    if (mode != 0 && mode != 1) return previous;
    m_simulationMode = mode;
    // Targets from an earlier simulation must not receive the first keys or mouse moves of the
    // next one.
    m_keyTarget = m_mouseTarget = nullptr;
    InvalidateAndUpdate();
    return previous;
}

void CPanelCreatorPane::Redraw() {
    if (IsWindow()) InvalidateAndUpdate();
}

// --- Commands ------------------------------------------------------------------------------------

bool CPanelCreatorPane::Duplicate() {
    if (!m_current) return false;
    std::unique_ptr<CPanelItem> copy;
    if (auto* text = dynamic_cast<CPanelText*>(m_current))
        copy = std::make_unique<CPanelText>(*text);
    else if (auto* line = dynamic_cast<CPanelLine*>(m_current))
        copy = std::make_unique<CPanelLine>(*line);
    else if (auto* shape = dynamic_cast<CPanelShape*>(m_current))
        copy = std::make_unique<CPanelShape>(*shape);
    else if (auto* bevel = dynamic_cast<CPanelBevel*>(m_current))
        copy = std::make_unique<CPanelBevel>(*bevel);
    else if (auto* image = dynamic_cast<CPanelImage*>(m_current))
        copy = std::make_unique<CPanelImage>(*image);
    if (!copy) return false;
    // Kept because copy is empty after the move, while the item itself lives on in the list.
    CPanelItem* added = copy.get();
    AddItem(std::move(copy));
    added->SetHidden(false);
    InvalidateAndUpdate();
    return true;
}

bool CPanelCreatorPane::DoBringToFront() {
    return m_current && BringToFront(m_current);
}
bool CPanelCreatorPane::DoSendToBack() {
    return m_current && SendToBack(m_current);
}

bool CPanelCreatorPane::DeleteSelection() {
    CPanelComponentActions* actions = GetComponentActions();
    // With actions present their answer decides, even if the pane's current item is something
    // else. A component item with no actions to remove it is not deleted, and the result is false.
    if (actions ? actions->IsComponentSelected() : IsComponentSelected()) {
        // The document owns the component and asks its own question.
        return actions && actions->RemoveSelectedComponent();
    }
    if (!m_current) return false;
    const std::wstring question = FormatMessageText(PanelText(164), {m_current->GetName()});
    // Any answer but Yes, a closed box included, keeps the item.
    if (ShowMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    return RemoveItem(m_current);
}

// Also the guard for OnCommand, which uses pointers without testing them on the strength of the
// answers given here. Loosening a case means adding a test there.
bool CPanelCreatorPane::IsCommandEnabled(UINT id) const {
    auto* component = dynamic_cast<CPanelComponent*>(m_current);
    CPanelComponentActions* actions = GetComponentActions();
    switch (id) {
        case kCmdPanelDuplicate:
        case kCmdPanelBringToFront:
        case kCmdPanelSendToBack:
            return m_current != nullptr;
        case kCmdPanelDelete:
            // Delete is also open when the pane has no current item but the actions report a
            // selected component, as DeleteSelection can remove that one too.
            return m_current != nullptr || (actions && actions->IsComponentSelected());
        case kCmdPanelComponentProperties:
        case kCmdPanelPinConnections:
            return actions && actions->IsComponentSelected();
        case kCmdPanelCustomiseCode:
            return component != nullptr;
        case kCmdPanelComponentHelp:
            // Needs the attached component and not just the item, since OnCommand calls straight
            // through it.
            return component && component->GetComponent();
        case kCmdPanelShowProperties:
        case kCmdPanelHelp:
            return true;
        default:
            return false;
    }
}

bool CPanelCreatorPane::OnCommand(UINT id) {
    if (!IsCommandEnabled(id)) return false;
    auto* component = dynamic_cast<CPanelComponent*>(m_current);
    switch (id) {
        case kCmdPanelDuplicate:
            return Duplicate();
        case kCmdPanelBringToFront:
            return DoBringToFront();
        case kCmdPanelSendToBack:
            return DoSendToBack();
        case kCmdPanelDelete:
            return DeleteSelection();
        case kCmdPanelComponentProperties:
            // Not null here: IsCommandEnabled lets this command and the next through only when
            // there are actions.
            GetComponentActions()->ShowComponentProperties(true);
            return true;
        case kCmdPanelPinConnections:
            GetComponentActions()->EditPinConnections();
            return true;
        case kCmdPanelCustomiseCode:
            // Tested here because the command is enabled for a component item whether or not a
            // component is attached to it.
            if (component->GetComponent()) component->GetComponent()->CustomiseCode(nullptr);
            component->SetModified(true);
            return true;
        case kCmdPanelComponentHelp:
            component->GetComponent()->ShowHelp();
            return true;
        case kCmdPanelShowProperties:
            ShowPropertiesPane(true);
            return true;
        case kCmdPanelHelp:
            ShowHelp(kPanelHelpContext);
            return true;
        default:
            return false;
    }
}

PanelContextMenu CPanelCreatorPane::GetContextMenu(bool onItem) const {
    PanelContextMenu menu;
    // Chosen by the current item, whatever onItem says, so the right click must have updated the
    // selection before it asks for the menu.
    if (dynamic_cast<CPanelComponent*>(m_current)) {
        menu.subMenu = 1;
        menu.disabled = {kCmdPanelCustomiseCode};
        return menu;
    }
    if (!onItem || !m_current)
        menu.disabled = {kCmdPanelBringToFront, kCmdPanelSendToBack, kCmdPanelItemProperties, kCmdPanelDelete};
    return menu;
}

void CPanelCreatorPane::ShowPropertiesPane(bool show) {
    if (m_propertiesState) m_propertiesState->visible = show;
}

bool CPanelCreatorPane::IsPropertiesPaneVisible() const {
    return m_propertiesState && m_propertiesState->visible;
}

// --- Mouse and keys ------------------------------------------------------------------------------

CPanelComponent* CPanelCreatorPane::ComponentAt(POINT point) const {
    // Looks only at the item HitTest returns: where that is a text or a shape the result is null,
    // even with a component underneath.
    return dynamic_cast<CPanelComponent*>(HitTest(point));
}

bool CPanelCreatorPane::OnLeftButtonDown(POINT point, bool ctrl, CPanelTrackerLoop* loop) {
    CloseAlerts();
    TakeFocus();
    CPanelItem* item = HitTest(point);
    if (m_simulationMode != 0) {
        m_current = nullptr;
        auto* component = dynamic_cast<CPanelComponent*>(item);
        if (!component || !component->IsWindowless()) return false;
        // The control holds the mouse until the button comes up, and the keys until another
        // control takes them.
        m_mouseTarget = m_keyTarget = component;
        return component->ForwardMessage(QV_WM_LBUTTONDOWN, point, QV_MK_LBUTTON);
    }
    CMultiPanelTracker& tracker = *m_tracker;
    const bool selected = item && tracker.Contains(item);
    if (item && !selected && !ctrl) {
        tracker.Clear();
        Select(item);
        tracker.Add(item);
        // Paints the new selection before the tracking loop starts, so the press that selects an
        // item can go straight on to drag it. With no loop the press only selects.
        InvalidateAndUpdate();
        if (loop) tracker.Track(*loop, point.x, point.y, false);
        InvalidateAndUpdate();
        return true;
    }
    if (item && selected && ctrl) {
        // Other items may still be marked, but none is singled out any longer, so the background's
        // properties are shown.
        Select(nullptr);
        tracker.Remove(item);
        InvalidateAndUpdate();
        return true;
    }
    // A negative result means the press missed the tracker: it began on empty panel or, with Ctrl,
    // on an item not yet marked.
    if (tracker.HitTest(point.x, point.y) < 0) {
        // Worked out before Clear empties the tracker. It is true only when Ctrl is adding to
        // items already marked.
        const bool hadSelection = tracker.GetCount() > 0 && ctrl;
        if (!ctrl) tracker.Clear();
        const bool band = loop && tracker.TrackRubberBand(*loop, point, true);
        if (band) {
            std::vector<CPanelItem*> inside;
            // Normalised because a band dragged up or to the left has its corners swapped. With
            // Ctrl the items found join those already marked.
            GetItemsInRect(Normalised(tracker.m_rect), inside);
            for (CPanelItem* found : inside) tracker.Add(found);
            Select(inside.size() == 1 ? inside.front() : nullptr);
        } else if (item) {
            tracker.Add(item);
            // With Ctrl and one item marked, clicking a second leaves two marked, so no single
            // item's properties are shown. On an empty tracker the clicked item becomes the
            // current one.
            Select(hadSelection ? nullptr : item);
        } else {
            Select(nullptr);
        }
    } else if (loop) {
        tracker.Track(*loop, point.x, point.y, false);
    }
    InvalidateAndUpdate();
    return true;
}

bool CPanelCreatorPane::OnRightButtonDown(POINT point) {
    CloseAlerts();
    TakeFocus();
    if (m_simulationMode != 0) return false;
    CPanelItem* item = HitTest(point);
    // A right click reduces a multiple selection to the item under the pointer, or to nothing on
    // empty panel.
    m_tracker->Clear();
    if (item) {
        if (m_current != item) Select(item);
        m_tracker->Add(item);
        InvalidateAndUpdate();
        // The menu's command may delete the item.
        const bool onComponent = dynamic_cast<CPanelComponent*>(item) != nullptr;
        item = nullptr;
        ShowContextMenu(GetContextMenu(true), point);
        return onComponent;
    }
    Select(nullptr);
    InvalidateAndUpdate();
    ShowContextMenu(GetContextMenu(false), point);
    return false;
}

bool CPanelCreatorPane::OnSimulationMouse(UINT message, POINT point, DWORD keys) {
    if (m_simulationMode == 0) return false;
    CPanelComponent* under = ComponentAt(point);
    if (message == QV_WM_MOUSEMOVE && !(keys & QV_MK_LBUTTON)) {
        TakeFocus();
        // Keys go to the control under the pointer.
        if (under && under->IsWindowless()) m_keyTarget = under;
    }
    // The held control comes before the one under the pointer. Press on A, drag over B and
    // release: A gets the moves and the button-up, and only the next move goes to B. The hold is
    // therefore ended after the target has been picked.
    CPanelComponent* target = m_mouseTarget ? m_mouseTarget : under;
    if (message == QV_WM_LBUTTONUP) m_mouseTarget = nullptr;
    if (!target || !target->IsWindowless()) return false;
    const bool used = target->ForwardMessage(message, point, keys);
    if (used) InvalidateAndUpdate();
    return used;
}

bool CPanelCreatorPane::OnSimulationKey(UINT message, DWORD key) {
    if (m_simulationMode == 0 || !m_keyTarget || !m_keyTarget->IsWindowless()) return false;
    // ForwardMessage has no parameter for a key, so the key code travels in the point's x.
    const bool used = m_keyTarget->ForwardMessage(message, POINT{static_cast<LONG>(key), 0}, 0);
    if (used) InvalidateAndUpdate();
    return used;
}

bool CPanelCreatorPane::OnDeleteKeyUp() {
    if (m_simulationMode != 0 || !m_current) return false;
    // Goes through the command, so the key meets the same enabling test and the same question as
    // the menu.
    return OnCommand(kCmdPanelDelete);
}

int CPanelCreatorPane::GetCursorAt(POINT point) {
    // With nothing marked or in simulation the tracker has no cursor to offer, which -1 reports.
    if (m_simulationMode != 0 || m_tracker->GetCount() == 0) return -1;
    return m_tracker->CursorAt(point);
}
