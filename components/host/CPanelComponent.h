#pragma once
// The panel item of one placed component control. Its record is the base record alone (the
// control's own state is stored with the component by the document). The control's window
// and the component record it binds to come with the panel pane: until an item is bound it
// reports no size, moves no window and its four buttons are disabled. A bound item gives
// the control a site: a changed picture repaints the owner window, a changed size resizes
// the item.
#include "components/host/CPanelItem.h"
#include "platform/com/ComHolders.h"

class BVComponent;
class CBrevantoDoc;
class CPanelComponentSite;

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

    POINT SetPosition(POINT point) override;
    RECT SetRect(const RECT& rect) override;

    // Binds a newly added component: name, position, size from the control.
    bool AttachNewComponent(BVComponent* component, POINT position);
    // Binds an item that already exists (one just loaded) at its own position.
    bool AttachComponent(BVComponent* component);
    bool IsAttached() const { return m_bound; }
    // True when bound to a component whose control has no window of its own.
    bool IsWindowless() const;
    // Refreshes the control and takes its new extent at the same position.
    void Refresh();
    BVComponent* GetComponent() const { return m_component; }
    // Set by the pane each time it binds the item.
    void SetDocument(CBrevantoDoc* document) { m_document = document; }
    CBrevantoDoc* GetDocument() const { return m_document; }

    // Windowless controls: the pane draws them through the item and hands them their input
    // (panel coordinates). False when unbound or when the control did nothing.
    bool DrawControl(plat::DC& dc);
    bool ForwardMessage(UINT message, POINT panelPoint, DWORD keys);

private:
    friend class CPanelComponentSite;
    // The control's extent at the item's position.
    void TakeExtent();
    void Bind(BVComponent* component);

    CPanelProperty* m_pComponentGroup = nullptr;
    plat::ComPtr<CPanelComponentSite> m_site;
    bool m_bound = false;
    BVComponent* m_component = nullptr;
    CBrevantoDoc* m_document = nullptr;
};
