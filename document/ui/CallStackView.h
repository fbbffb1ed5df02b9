#pragma once
// The pane "CallStackWindow": the macros of the current call stack, innermost first, from the
// run's engine or from the call stack the target reports. A double click opens the macro.
#include <functional>
#include <string>
#include <vector>

#include "support/ui/KTPaneDialog.h"

class CBrevantoDoc;
class KTE_Core;
class wxListCtrl;
struct IcdCallStack;

class CallStackView : public KTPaneDialog {
public:
    static constexpr const char* kPaneName = "CallStackWindow";
    using DocumentSource = std::function<CBrevantoDoc*()>;
    using CaptionSink = std::function<void(const wxString& caption)>;

    explicit CallStackView(DocumentSource document, CaptionSink caption = {});

    bool CreatePane(wxWindow* parent);
    void ShowCallStack(const KTE_Core& core);
    void ShowTargetCallStack(const IcdCallStack& stack);
    void SetActive(bool active);
    // The macro of the row opened in its flowchart window.
    void OpenRow(long row);

    std::vector<std::wstring> GetRows() const;
    wxListCtrl* GetList() const { return m_list; }

private:
    void Show(const std::vector<std::wstring>& rows);

    DocumentSource m_document;
    CaptionSink m_caption;
    wxListCtrl* m_list = nullptr;
};
