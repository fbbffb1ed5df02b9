/*
 * Holds at most one panel pane and controls its life, from a project archive or from default
 * settings. Loading and creating both destroy the old pane first, then build the new one in a
 * local and keep it only once its window exists. A failure or an exception on the way therefore
 * leaves no panel.
 */
#include "components/host/CPanelHost.h"

#include <algorithm>

CPanelHost::~CPanelHost() {
    DestroyPanel();
}

std::unique_ptr<CPanelCreatorPane> CPanelHost::MakePane() const {
    return m_factory ? m_factory() : std::make_unique<CPanelCreatorPane>();
}

bool CPanelHost::SerializePanel(plat::Archive& ar) {
    if (!m_pane) return false;
    m_pane->Serialize(ar);
    m_pane->SerializePropertiesPane(ar);
    return true;
}

bool CPanelHost::LoadPanel(CBrevantoDoc* document, plat::Archive& ar) {
    DestroyPanel();
    std::unique_ptr<CPanelCreatorPane> pane = MakePane();
    if (!pane) return false;
    pane->SetDocument(document);
    pane->Serialize(ar);
    // Without its window the properties pane's record that follows is left unread.
    if (!pane->CreateFromState(document)) return false;
    pane->CreatePropertiesPaneFromArchive(ar);
    m_pane = std::move(pane);
    return true;
}

bool CPanelHost::CreateDefaultPanel(CBrevantoDoc* document) {
    DestroyPanel();
    std::unique_ptr<CPanelCreatorPane> pane = MakePane();
    if (!pane) return false;
    pane->InitBackground(PanelText(554));
    // A quarter of the frame but at least 65: a frame of 600 gives 150, one of 200 gives 65 and
    // not 50.
    const LONG height = std::max(65, m_frameHeight / 4);
    if (!pane->CreatePane(document, PanelText(554), RECT{0, 0, 300, height}, false, true,
                          CPanelCreatorPane::kNewPaneAlignment, CPanelCreatorPane::kPaneStyle))
        return false;
    pane->CreatePropertiesPane();
    m_pane = std::move(pane);
    return true;
}

void CPanelHost::DestroyPanel() {
    if (!m_pane) return;
    // The hook runs while the pane is still whole and held here.
    if (m_destroyHook) m_destroyHook(m_pane.get());
    m_pane.reset();
}

void CPanelHost::ForgetPane(CPanelCreatorPane* pane) {
    // Lets go without deleting, and only if it is this very pane; a newer one stays.
    if (m_pane.get() == pane) (void)m_pane.release();
}
