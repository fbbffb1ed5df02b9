#pragma once
// The one document template: one project at a time, with many macro windows. Opening a project
// first closes the one that is open (after asking to save its changes).
#include <functional>
#include <memory>
#include <string>

class CBrevantoDoc;
class CMainFrame;

class CMultiViewSingleDocTemplate {
public:
    using Factory = std::function<std::unique_ptr<CBrevantoDoc>()>;
    explicit CMultiViewSingleDocTemplate(Factory factory) : m_factory(std::move(factory)) {}
    ~CMultiViewSingleDocTemplate();

    // The frame the document's dialogs and views go through (null: none, as in batch tests).
    void SetFrame(CMainFrame* frame);
    void SetFactory(Factory factory) { m_factory = std::move(factory); }
    CBrevantoDoc* GetDocument() const { return m_document.get(); }

    // Opens the project (an empty path: a new project); null when nothing was opened (the
    // user kept the open project, or the project could not be made or read: reported).
    CBrevantoDoc* OpenDocumentFile(const std::wstring& path);
    // Asks to save a modified project; false when the user cancelled.
    bool SaveModified();
    // Saves under the path (empty: the project's own; none: asks for one). False on failure.
    bool DoSave(std::wstring path, bool askForName);
    // Closes the open project and its windows.
    // False while a build of the document runs: the build is stopped, and the document is
    // closed once it has ended when closeAfterBuild is set.
    bool CloseDocument(bool closeAfterBuild = true);

private:
    Factory m_factory;
    std::unique_ptr<CBrevantoDoc> m_document;
    CMainFrame* m_frame = nullptr;
};
