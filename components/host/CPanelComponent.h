#pragma once
// The panel item of one placed component control. Its record is the base record alone (the
// control's own state is stored with the component by the document). The control's window
// and the component record it binds to come with the panel pane: until an item is bound it
// reports no size, moves no window and its four buttons are disabled.
#include "components/host/CPanelItem.h"

enum PanelComponentPropertyId : DWORD {
    kPropComponentGroup = 502,
    kPropComponentPages = 503,
    kPropComponentPins = 505,
    kPropComponentCode = 507,
    kPropComponentHelp = 637,
};

class CPanelComponent : public CPanelItem {
    QV_DECLARE_SERIAL(CPanelComponent)
public:
    CPanelComponent() : CPanelComponent(nullptr) {}
    explicit CPanelComponent(CPanelOwnerWnd* pane);
    ~CPanelComponent() override;

    void Serialize(plat::Archive& ar) override;
    // The control's natural extent when bound; (0, 0) unbound.
    SIZE GetSize() const override;
    // A component's size follows its control: nothing changes.
    SIZE SetSize(SIZE size) override;
    bool OnPropertyChanged(DWORD id) override;
    void BuildProperties() override;

    bool IsAttached() const { return m_bound; }
    bool IsWindowless() const { return false; }

private:
    CPanelProperty* m_pComponentGroup = nullptr;
    bool m_bound = false;
};
