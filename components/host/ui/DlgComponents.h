#pragma once
// The user's list of component controls: their order and which of them are shown, kept in
// the profile sections "Components" and "Hidden Components" (numbered entries, each a class
// id). Read when the dialog opens, written back on OK.
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"

class wxListCtrl;
class wxListEvent;

class DlgComponents : public plat::ui::Dialog {
public:
    static constexpr UINT kTemplate = 358;
    static constexpr int kList = 1381, kMoveUp = 1385, kMoveDown = 1383;

    explicit DlgComponents(wxWindow* parent);

    bool OnInitDialog() override;
    void OnOK() override;

    // The list's row whose entry moves before the one above it, or after the one below;
    // the first row up and the last row down stay.
    void MoveUp();
    void MoveDown();

    const std::vector<std::wstring>& GetOrder() const { return m_order; }
    const std::vector<std::wstring>& GetHidden() const { return m_hidden; }

    // The class part of the ProgID registered for the class id text; empty when the text
    // names no registered class.
    static std::wstring GetClsidShortName(const std::wstring& clsidText);

private:
    void FillList(int selection);
    void OnCheck(wxListEvent& event, bool checked);
    int FirstSelectedRow() const;

    std::vector<std::wstring> m_order;
    std::vector<std::wstring> m_hidden;
    bool m_filling = false;
    wxListCtrl* m_list = nullptr;
};
