#pragma once
// The build's view of the project document: its header text, file names, placeholders, time
// stamps, error list and the explorer through the document's frame.
#include "app/CompilerBuild.h"

class CBrevantoDoc;

class DocumentBuildHost : public CompilerBuildHost {
public:
    explicit DocumentBuildHost(CBrevantoDoc& document) : m_document(document) {}
    CBrevantoDoc& GetDocument() const { return m_document; }

    std::wstring GetHeaderText() override;
    std::wstring GetCFilePath() override;
    std::wstring ExpandToolSwitches(const std::wstring& argument, bool configuration) override;
    std::wstring GetDocumentFolder() override;
    int CompareTimeStamps(int first, int second) override;
    void StampTime(int slot) override;
    CommandRefList* GetErrorList() override;
    BVProject* GetProject() override;
    void ShowErrorList() override;
    void InvalidateExplorer() override;
    void GoToCommand(BVCommand* icon) override;

private:
    CBrevantoDoc& m_document;
};
