#pragma once
// The argument grid of the two macro call dialogs: a row a parameter of the called macro (its
// name, its type and the argument expression), the argument of row i checked by record i + 1
// of the dialog's validator list (record 0 is the return target's).
#include <memory>
#include <string>
#include <vector>

class BVFlowline;
class BrowseStyle;
class CSyntaxGrid;
class ValidatorList;
class wxWindow;

namespace icondlg {

// A parameter as its row shows it.
struct GridParameter {
    std::wstring name, description;
    int type = 0;
    int size = 0;
};

class MacroArgumentGrid {
public:
    // Over the dialog's placeholder: arguments parsed as expressions in the icon's macro and
    // checked through the validators; their drop-downs offer the lists (the second first).
    void Create(wxWindow* dialog, int placeholderId, BVFlowline* macro, ValidatorList* validators,
                const std::vector<std::unique_ptr<BrowseStyle>>& lists);
    CSyntaxGrid* Get() const { return m_grid; }

    // The argument of every row, in row order.
    std::vector<std::wstring> Texts() const;
    // A row per parameter. Each row keeps the argument typed in it (not when anew: then the
    // rows are emptied first); new rows take the icon's arguments by position.
    void Fill(const std::vector<GridParameter>& parameters, const std::vector<std::wstring>& iconArguments, bool anew);
    // Records 1 ... n: the rows' arguments checked against their parameters.
    void AddArgumentRecords(ValidatorList& validators, const std::vector<GridParameter>& parameters,
                            bool componentCall) const;
    // With the records built: true when all pass, the rows' texts trimmed then into arguments;
    // else the first failing record's refusal is shown (an argument's cell focused), false.
    bool Accept(ValidatorList& validators, const std::vector<std::wstring>& texts,
                std::vector<std::wstring>& arguments);
    // Rows lie out of sight: the grid scrolls.
    bool Scrolls() const;

private:
    CSyntaxGrid* m_grid = nullptr;
};

}  // namespace icondlg
