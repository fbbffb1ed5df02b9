#include "components/host/CPanelComponent.h"

QV_IMPLEMENT_SERIAL(CPanelComponent, CPanelItem, 1)

CPanelComponent::CPanelComponent(CPanelOwnerWnd* pane) : CPanelItem(nullptr, POINT{0, 0}, 10, 10) {
    SetOwnerWnd(pane);
    BuildProperties();
    SetSizable(false);
}

CPanelComponent::~CPanelComponent() = default;

void CPanelComponent::Serialize(plat::Archive& ar) { CPanelItem::Serialize(ar); }

SIZE CPanelComponent::GetSize() const { return SIZE{0, 0}; }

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
