#pragma once
// The options of one chip interrupt for an interrupt icon: a row per option group of the
// interrupt (a list, or for the rollover count a list one may type into), and below them the
// rate of a timer interrupt or the pin masks of a pin-change interrupt with the pin picker.
#include <array>
#include <memory>

#include "platform/ui/Dialog.h"
#include "targets/InterruptDef.h"

class BVProject;
class CMenuDDown;
class wxComboBox;

namespace icondlg {

class DlgInterruptIOCSel;

class DlgInterruptProps : public plat::ui::Dialog {
public:
    static constexpr int kTemplate = 317;
    static constexpr int kHelpContext = 131209;
    static constexpr int kTitleId = 1236;
    static constexpr std::array<int, 5> kLabelIds{1226, 1227, 1228, 1229, 1239};
    static constexpr std::array<int, 5> kListIds{1230, 1231, 1232, 1233, 1240};
    static constexpr std::array<int, 5> kEditIds{1498, 1499, 1500, 1501, 1241};
    static constexpr int kGroupBoxId = 1111;
    static constexpr int kFirstLabelId = 1112;
    static constexpr int kSecondLabelId = 1115;
    static constexpr int kFirstValueId = 1113;
    static constexpr int kSecondValueId = 1116;
    static constexpr int kPinLabelId = 1247;
    static constexpr int kPinButtonId = 1183;
    static constexpr int kPickerClosedId = 1181;
    static constexpr int kHelpId = 1136;

    DlgInterruptProps(BVProject* document, wxWindow* parent);
    ~DlgInterruptProps() override;

    bool OnInitDialog() override;
    void OnOK() override;

    InterruptDef m_interrupt;
    InterruptSettings m_settings;

    void ShowPinPicker();
    DlgInterruptIOCSel* GetPicker() const { return m_picker; }
    CMenuDDown* GetPinButton() const { return m_pinButton; }
    // The combo that row r shows (the editable one for the rollover row).
    wxComboBox* RowCombo(int row) const;
    void Recompute(bool fromList);

private:
    void FillRow(int row, int groupCount);
    bool IsRolloverRow(int row) const { return row + 1 == m_interrupt.RolloverOpt; }
    void SetText(int id, const std::wstring& text);

    BVProject* m_document;
    bool m_initialised = false;
    CMenuDDown* m_pinButton = nullptr;
    DlgInterruptIOCSel* m_picker = nullptr;
};

}  // namespace icondlg
