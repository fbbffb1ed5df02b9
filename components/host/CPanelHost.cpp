#include "components/host/CPanelHost.h"

#include <algorithm>

CPanelHost::~CPanelHost() = default;

bool CPanelHost::SerializePanel(plat::Archive& ar) {
    if (!m_pane) return false;
    m_pane->Serialize(ar);
    m_pane->SerializePropertiesPane(ar);
    return true;
}

bool CPanelHost::LoadPanel(CBrevantoDoc* document, plat::Archive& ar) {
    DestroyPanel();
    auto pane = std::make_unique<CPanelCreatorPane>();
    pane->SetDocument(document);
    pane->Serialize(ar);
    pane->CreatePropertiesPaneFromArchive(ar);
    m_pane = std::move(pane);
    return true;
}

bool CPanelHost::CreateDefaultPanel(CBrevantoDoc* document) {
    DestroyPanel();
    auto pane = std::make_unique<CPanelCreatorPane>();
    pane->InitBackground(PanelText(554));
    const LONG height = std::max(65, m_frameHeight / 4);
    pane->SetUpNewPane(document, PanelText(554), RECT{0, 0, 300, height});
    pane->CreatePropertiesPane();
    m_pane = std::move(pane);
    return true;
}

void CPanelHost::DestroyPanel() { m_pane.reset(); }
