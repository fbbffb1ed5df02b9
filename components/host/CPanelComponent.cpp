#include "components/host/CPanelComponent.h"

#include "components/host/BVComponent.h"

QV_IMPLEMENT_SERIAL(CPanelComponent, CPanelItem, 1)

CPanelComponent::CPanelComponent(CPanelOwnerWnd* pane) : CPanelItem(nullptr, POINT{0, 0}, 10, 10) {
    SetOwnerWnd(pane);
    BuildProperties();
    SetSizable(false);
}

CPanelComponent::~CPanelComponent() = default;

void CPanelComponent::Serialize(plat::Archive& ar) { CPanelItem::Serialize(ar); }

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

RECT CPanelComponent::SetRect(const RECT& rect) {
    const RECT old = GetRect();
    const RECT moved{rect.left, rect.top, rect.left + (old.right - old.left), rect.top + (old.bottom - old.top)};
    CPanelItem::SetRect(moved);
    if (m_bound && m_component) m_component->MoveControl(moved);
    return old;
}

bool CPanelComponent::AttachNewComponent(BVComponent* component, POINT position) {
    m_component = component;
    SetName(component->FormatName(1));
    m_bound = true;
    SetPosition(position);
    SetSizable(true);
    CPanelItem::SetSize(GetSize());
    SetSizable(false);
    return true;
}

bool CPanelComponent::AttachComponent(BVComponent* component) {
    m_component = component;
    m_bound = true;
    SetPosition(GetPosition());
    return true;
}

bool CPanelComponent::IsWindowless() const { return m_bound && m_component && m_component->IsWindowless(); }

void CPanelComponent::Refresh() {
    if (!m_bound || !m_component) return;
    m_component->RefreshControl();
    SetSizable(true);
    CPanelItem::SetSize(GetSize());
    SetPosition(GetPosition());
    SetSizable(false);
}

bool CPanelComponent::DrawControl(plat::DC& dc) {
    if (!m_bound || !m_component || IsHidden()) return false;
    return m_component->DrawControl(dc);
}

bool CPanelComponent::ForwardMessage(UINT message, POINT panelPoint, DWORD keys) {
    if (!m_bound || !m_component) return false;
    return m_component->ForwardMessage(message, panelPoint.x, panelPoint.y, keys);
}

SIZE CPanelComponent::SetSize(SIZE size) { return size; }

void CPanelComponent::BuildProperties() {
    RemoveProperty(m_pComponentGroup);
    auto group = std::make_unique<CPanelProperty>(this, PanelText(kPropComponentGroup), kPropComponentGroup, false);
    m_pComponentGroup = group.get();
    const std::pair<DWORD, UINT> buttons[] = {{kPropComponentPages, 504},
                                              {kPropComponentPins, 506},
                                              {kPropComponentCode, 508},
                                              {kPropComponentHelp, 638}};
    for (const auto& [id, description] : buttons) {
        CPanelProperty* button = m_pComponentGroup->AddSubItem(
            std::make_unique<CPanelComponentProperty>(this, PanelText(id), L"...", PanelText(description), id));
        // Acting needs a bound component (and the document); an unbound item offers nothing.
        button->Enable(m_bound);
    }
    AppendProperty(std::move(group));
    if (m_pTextProperty) m_pTextProperty->Show(false);
    for (CPanelProperty* entry : {m_pNameProperty, m_pHeightProperty, m_pWidthProperty})
        if (entry) entry->Enable(false);
}

bool CPanelComponent::OnPropertyChanged(DWORD id) {
    switch (id) {
        case kPropComponentPages:
        case kPropComponentPins:
        case kPropComponentCode:
        case kPropComponentHelp:
            // The buttons act on the bound component; none is bound here.
            if (GetOwnerWnd()) GetOwnerWnd()->InvalidateAndUpdate();
            return true;
        default:
            return CPanelItem::OnPropertyChanged(id);
    }
}
