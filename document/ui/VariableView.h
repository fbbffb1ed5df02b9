#pragma once
// The pane "VariablesWindow": the watched variables of a run, one row per variable or array
// element with its type and current value. Rows are added and removed, sorted by a column, and
// a value changed (in the engine and, in in-circuit mode, on the target).
#include <functional>

#include "document/VariableWatch.h"
#include "support/ui/KTPaneDialog.h"

class CBrevantoDoc;
class VarManager;
class wxListCtrl;
class wxListEvent;

class VariableView : public KTPaneDialog {
public:
    static constexpr const char* kPaneName = "VariablesWindow";
    using DocumentSource = std::function<CBrevantoDoc*()>;
    // What the view's caption changes go to (the docking pane's caption).
    using CaptionSink = std::function<void(const wxString& caption)>;

    explicit VariableView(DocumentSource document, CaptionSink caption = {});
    ~VariableView() override;

    bool CreatePane(wxWindow* parent);
    using KTPaneDialog::Refresh;
    void Refresh(VarManager& variables);
    void RefreshValues();
    void SetActive(bool active);

    // Commands 33055 to 33058.
    void EditValue();
    void AddWatches();
    void RemoveWatches();
    void AddAddressWatch();

    wxListCtrl* GetList() const { return m_list; }
    const WatchList& GetWatchList() const { return m_rows; }
    bool HasWatches() const { return m_rows.HasWatches(); }
    void SortByColumn(int column);

private:
    void Fill();
    std::vector<std::wstring> SelectedNames() const;
    void ShowContextMenu(const wxPoint& at);
    void OnCommand(int command);
    // The same set again (the run may have ended: then nothing is shown).
    void RefreshShown();

    DocumentSource m_document;
    CaptionSink m_caption;
    wxListCtrl* m_list = nullptr;
    VarManager* m_shown = nullptr;
    WatchList m_rows;
};
