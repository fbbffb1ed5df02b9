#pragma once
// The application object as the document-level code reaches it: the open project.
class CBrevantoDoc;

class CBrevantoApp {
public:
    // The open project document, null when none is open.
    static CBrevantoDoc* GetDocument() { return ActiveDocument(); }
    // Set by the document manager when a project is opened or closed.
    static void SetDocument(CBrevantoDoc* document) { ActiveDocument() = document; }

private:
    static CBrevantoDoc*& ActiveDocument() {
        static CBrevantoDoc* document = nullptr;
        return document;
    }
};
