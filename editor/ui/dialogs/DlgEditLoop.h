/*
 * Declares a dialog whose public members carry the loop's settings in and out: they are set before
 * it runs, shown by OnInitDialog and updated on OK.
 */
#pragma once
// The loop icon's dialog: while, until or a count; a conditional loop tests before or after
// each pass.
#include <string>

#include "editor/ui/dialogs/IconDialogFrame.h"
#include "model/Calculation.h"

namespace icondlg {

class DlgEditLoop : public IconDialogFrame {
public:
    static constexpr int kTemplate = 185;
    static constexpr int kWhileId = 1223;
    static constexpr int kUntilId = 1483;
    static constexpr int kCountId = 1224;
    static constexpr int kTestAtStartId = 1174;
    static constexpr int kTestAtEndId = 1175;
    static constexpr int kConditionId = 1119;
    static constexpr int kCountEditId = 1222;

    DlgEditLoop(BVProject* document, BVCommand* icon, wxWindow* parent);

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    CQVSyntaxCombobox* GetField() const { return m_field; }

    Calculation m_condition;
    // Kept as text, not as a number; Check trims it.
    std::wstring m_countText;
    bool m_testAtStart = true;
    // 0 is while, 1 is until and 2 is a count.
    int m_kind = 0;

private:
    void OnWhile();
    void OnUntil();
    void OnCount();
    void ChooseKind(int radioId, bool conditional);
    bool Check();

    // Null until OnInitDialog has created it; Check then uses the text of m_condition.
    CQVSyntaxCombobox* m_field = nullptr;
};

}  // namespace icondlg
