#pragma once
// The input and output icon dialogs: a port of the target chip, the whole port, a mask of
// its bits on a strip of cells, or one bit, and the variable read into or the value written.
#include "editor/ui/dialogs/DlgEditDecision.h"
#include "targets/PortRef.h"

class COptionStrip;
class wxComboBox;

namespace icondlg {

class PortIconDialog : public ExpressionFieldDialog {
public:
    static constexpr int kPortId = 1024;
    static constexpr int kFieldId = 1025;
    static constexpr int kMaskCheckId = 1028;
    static constexpr int kStripId = 1030;
    static constexpr int kSingleBitId = 1100;
    static constexpr int kWholePortId = 1101;
    static constexpr int kBitId = 1102;

    PortIconDialog(UINT templateId, BVProject* document, BVCommand* icon, wxWindow* parent, bool allSix, bool force);
    ~PortIconDialog() override;

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    // The port chosen in the list (none without a chip).
    PortRef CurrentPortRef() const;
    COptionStrip* GetStrip() const { return m_strip; }

    bool m_singleBit = false;
    bool m_maskMode = false;
    DWORD m_bits = 0;
    PortRef m_port;

private:
    void UpdateControls();
    void FillBitCombo();
    DWORD ExistingBits() const;
    wxComboBox* Combo(int id) const;
    static DWORD BitMaskOf(int item);

    COptionStrip* m_strip = nullptr;
    bool m_allSix;
    bool m_force;
    bool m_initialised = false;
};

class DlgEditInput : public PortIconDialog {
public:
    static constexpr int kTemplate = 162;
    DlgEditInput(BVProject* document, BVCommand* icon, wxWindow* parent)
        : PortIconDialog(kTemplate, document, icon, parent, false, true) {}
};

class DlgEditOutput : public PortIconDialog {
public:
    static constexpr int kTemplate = 163;
    DlgEditOutput(BVProject* document, BVCommand* icon, wxWindow* parent)
        : PortIconDialog(kTemplate, document, icon, parent, true, false) {}
};

}  // namespace icondlg
