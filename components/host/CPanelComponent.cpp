/*
 * Ties a panel item to a control that decides its own size. Bind stores the component and gives
 * the control a site; through that site the control asks for repaints or reports a new extent,
 * which TakeExtent copies into the item. Moves go the other way, from SetPosition and SetRect to
 * the control. Most calls on the control check m_bound and m_component first, so an unbound item
 * does nothing with them. The component is a borrowed pointer, while the site is reference counted
 * and can outlive the item.
 */
#include "components/host/CPanelComponent.h"

#include "components/host/BVComponent.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "document/CBrevantoDoc.h"
#include "platform/com/ComError.h"

QV_IMPLEMENT_SERIAL(CPanelComponent, CPanelItem, 1)

// The panel's site of one bound control. The control keeps a reference to it, possibly
// beyond the item's life: the item lets go of it (Detach) when it goes.
class CPanelComponentSite final : public plat::SingleInterfaceObject<IQuorvaneViewSiteV5> {
public:
    explicit CPanelComponentSite(CPanelComponent* item) : m_item(item) {}
    void Detach() { m_item = nullptr; }

    HRESULT InvalidateControl() override {
        if (m_item) Repaint(m_item->GetRect());
        return S_OK;
    }
    // MoveControl, reached through TakeExtent, may make the control report its extent again;
    // m_resizing stops that recursion. A ComError becomes E_FAIL, so it does not leave through the
    // interface.
    HRESULT ExtentChanged() override {
        if (!m_item) return S_OK;
        // A control that reports a new size while it is asked for its size is not followed.
        if (m_resizing) return S_OK;
        m_resizing = true;
        const RECT before = m_item->GetRect();
        try {
            m_item->TakeExtent();
        } catch (const plat::ComError&) {
            m_resizing = false;
            return E_FAIL;
        }
        m_resizing = false;
        // What the control covered before, if it shrank or moved, and what it covers now.
        const RECT after = m_item->GetRect();
        if (before.left != after.left || before.top != after.top || before.right != after.right ||
            before.bottom != after.bottom)
            Repaint(before);
        Repaint(after);
        return S_OK;
    }

private:
    // Private, so the object can be neither placed on the stack nor deleted directly; its lifetime
    // follows the reference count.
    ~CPanelComponentSite() = default;
    // The control's own rectangle is marked; the panel paints what is marked once a frame.
    void Repaint(const RECT& rect) {
        if (CPanelOwnerWnd* owner = m_item->GetOwnerWnd(); owner && owner->IsWindow()) owner->MarkForRepaint(rect);
    }

    // Null once the item has let go; calls from the control then succeed without effect.
    CPanelComponent* m_item;
    bool m_resizing = false;
};

CPanelComponent::CPanelComponent(CPanelOwnerWnd* pane) : CPanelItem(nullptr, POINT{0, 0}, 10, 10) {
    SetOwnerWnd(pane);
    BuildProperties();
    SetSizable(false);
}

CPanelComponent::~CPanelComponent() {
    if (m_site) m_site->Detach();
}

void CPanelComponent::Serialize(plat::Archive& ar) {
    CPanelItem::Serialize(ar);
}

// Asks the control on each call and keeps no copy, so the answer can differ from the item's
// rectangle until TakeExtent runs.
SIZE CPanelComponent::GetSize() const {
    if (!m_bound || !m_component) return SIZE{0, 0};
    RECT extent{};
    m_component->GetNaturalExtent(extent);
    return SIZE{extent.right - extent.left, extent.bottom - extent.top};
}

POINT CPanelComponent::SetPosition(POINT point) {
    if (m_bound && m_component) {
        const SIZE size = GetSize();
        m_component->MoveControl(RECT{point.x, point.y, point.x + size.cx, point.y + size.cy});
    }
    return CPanelItem::SetPosition(point);
}

// Takes just the left top corner and keeps the old size: an item at (10, 10, 60, 40) given (100,
// 100, 400, 400) ends at (100, 100, 150, 130). Dragging a handle can therefore move a component
// but not stretch it.
RECT CPanelComponent::SetRect(const RECT& rect) {
    const RECT old = GetRect();
    const RECT moved{rect.left, rect.top, rect.left + (old.right - old.left), rect.top + (old.bottom - old.top)};
    CPanelItem::SetRect(moved);
    if (m_bound && m_component) m_component->MoveControl(moved);
    return old;
}

void CPanelComponent::Bind(BVComponent* component) {
    m_component = component;
    m_bound = true;
    for (DWORD id : {kPropComponentPages, kPropComponentPins, kPropComponentCode, kPropComponentHelp})
        if (CPanelProperty* button = FindProperty(id)) button->Enable(true);
    // A control that refuses the site still works: it is repainted with the panel.
    if (m_site) m_site->Detach();
    m_site = plat::ComPtr<CPanelComponentSite>::Attach(new CPanelComponentSite(this));
    try {
        // Comes after m_bound and m_component are set, so a control that calls back at once finds
        // a working item.
        m_component->SetViewSite(m_site.Get());
    } catch (const plat::ComError&) {
    }
}

bool CPanelComponent::AttachNewComponent(BVComponent* component, POINT position) {
    Bind(component);
    SetName(component->FormatName(1));
    SetPosition(position);
    SetSizable(true);
    // The base version is named explicitly because this class's own SetSize changes nothing.
    // Sizing is switched on for this one call and off again afterwards.
    CPanelItem::SetSize(GetSize());
    SetSizable(false);
    return true;
}

bool CPanelComponent::AttachComponent(BVComponent* component) {
    Bind(component);
    // Not a null operation: it moves the control to the position the item already has.
    SetPosition(GetPosition());
    return true;
}

bool CPanelComponent::IsWindowless() const {
    return m_bound && m_component && m_component->IsWindowless();
}

// Copies the control's natural size into the item, then sets the unchanged position again so that
// the control is laid out with that size.
void CPanelComponent::TakeExtent() {
    const SIZE size = GetSize();
    SetSizable(true);
    CPanelItem::SetSize(size);
    SetSizable(false);
    SetPosition(GetPosition());
}

void CPanelComponent::Refresh() {
    if (!m_bound || !m_component) return;
    m_component->RefreshControl();
    TakeExtent();
}

bool CPanelComponent::DrawControl(plat::DC& dc) {
    if (!m_bound || !m_component || IsHidden()) return false;
    return m_component->DrawControl(dc);
}

bool CPanelComponent::ForwardMessage(UINT message, POINT panelPoint, DWORD keys) {
    if (!m_bound || !m_component) return false;
    return m_component->ForwardMessage(message, panelPoint.x, panelPoint.y, keys);
}

SIZE CPanelComponent::SetSize(SIZE size) {
    return size;
}

void CPanelComponent::BuildProperties() {
    RemoveProperty(m_pComponentGroup);
    auto group = std::make_unique<CPanelProperty>(this, PanelText(kPropComponentGroup), kPropComponentGroup, false);
    m_pComponentGroup = group.get();
    const std::pair<DWORD, UINT> buttons[] = {
        {kPropComponentPages, 504}, {kPropComponentPins, 506}, {kPropComponentCode, 508}, {kPropComponentHelp, 638}};
    for (const auto& [id, description] : buttons) {
        // A rebuild keeps the buttons of a bound item enabled, since their state comes from
        // m_bound.
        CPanelProperty* button = m_pComponentGroup->AddSubItem(
            std::make_unique<CPanelComponentProperty>(this, PanelText(id), L"...", PanelText(description), id));
        // Acting needs a bound component (and the document); an unbound item offers nothing.
        button->Enable(m_bound);
    }
    AppendProperty(std::move(group));
    if (m_pTextProperty) m_pTextProperty->Show(false);
    // The name and size come from the component, so these entries are shown but cannot be edited.
    for (CPanelProperty* entry : {m_pNameProperty, m_pHeightProperty, m_pWidthProperty})
        if (entry) entry->Enable(false);
}

bool CPanelComponent::OnPropertyChanged(DWORD id) {
    // Null for an unbound item, which turns the button cases below into no action; the repaint
    // still follows.
    BVComponent* component = m_bound ? m_component : nullptr;
    switch (id) {
        case kPropComponentPages:
        case kPropComponentPins:
            // The document's commands act on its selected component.
            if (component && m_document) {
                m_document->SetSelectedComponent(component);
                if (id == kPropComponentPages)
                    m_document->ShowComponentProperties(true);
                else
                    m_document->EditPinConnections();
            }
            break;
        case kPropComponentCode:
            if (component) {
                component->CustomiseCode(nullptr);
                SetModified(true);
            }
            break;
        case kPropComponentHelp:
            if (component) component->ShowHelp();
            break;
        default:
            return CPanelItem::OnPropertyChanged(id);
    }
    if (GetOwnerWnd()) GetOwnerWnd()->InvalidateAndUpdate();
    return true;
}
