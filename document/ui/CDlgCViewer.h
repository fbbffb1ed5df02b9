#pragma once
// The C code viewer: the program generated from the project, read-only, in the code editor
// with the flowchart overlay, a search box (incremental and next, wrapping round) and a
// button that generates the code again. Modeless, made once and hidden.
#include <functional>
#include <memory>
#include <string>

#include "model/CodeBuffer.h"
#include "platform/ui/Dialog.h"

class CBrevantoDoc;
class CSyntaxOverlay;
class CodeOverlayPainter;
class wxTextCtrl;

class CDlgCViewer : public plat::ui::Dialog {
public:
    using PainterFactory = std::function<std::unique_ptr<CodeOverlayPainter>()>;
    using DocumentSource = std::function<CBrevantoDoc*()>;

    CDlgCViewer(wxWindow* parent, DocumentSource document, PainterFactory painter = {});
    ~CDlgCViewer() override;

    bool OnInitDialog() override;
    void OnOK() override { Hide(); }
    void OnCancel() override { Hide(); }

    bool ShowCode(const CodeBuffer& code);
    void FindNext();
    void FindIncremental();
    void Regenerate();

    const std::wstring& GetShownText() const { return m_text; }
    const CodeBuffer& GetCode() const { return m_code; }
    CSyntaxOverlay* GetEditor() const { return m_editor; }
    wxTextCtrl* GetSearchBox() const { return m_search; }

private:
    class Document;
    // Selects the next match from the byte position, wrapping to the start.
    void FindFrom(int position);

    DocumentSource m_documentSource;
    PainterFactory m_painterFactory;
    std::unique_ptr<Document> m_overlayDocument;
    std::wstring m_text;
    CodeBuffer m_code;
    CSyntaxOverlay* m_editor = nullptr;
    wxTextCtrl* m_search = nullptr;
    bool m_created = false;
};
