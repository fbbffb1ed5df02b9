#pragma once
// The digit keys of a simulation run: for each key 0 to 9 one of the placed components that
// take keys and one of its elements, stored in the document's key map on OK.
#include <array>

#include "platform/ui/Dialog.h"

class CBrevantoDoc;
class wxChoice;

class DlgKeyMaps : public plat::ui::Dialog {
public:
    static constexpr UINT kTemplate = 184;
    static constexpr int kFirstComponentCombo = 1153;
    static constexpr int kFirstElementCombo = 1163;

    DlgKeyMaps(CBrevantoDoc& document, wxWindow* parent);

    bool OnInitDialog() override;
    void OnOK() override;
    // The slot's component choice changed: its element combo offers that component's elements.
    void OnComponentChange(int slot);

private:
    CBrevantoDoc& m_document;
    std::array<wxChoice*, 10> m_components{};
    std::array<wxChoice*, 10> m_elements{};
};
