#pragma once
// The main frame's build windows: the compiler-messages window (made hidden on first use) in
// which the project's builds run, and a close of the project or of the frame held back while
// a build of the project runs and done once it has ended.
#include "app/ui/FrameOwner.h"
#include "document/BVDocumentFrame.h"

class CCompMsgFrm;
class wxFrame;

class FrameBuildWindows : public BVBuildWindows {
public:
    FrameBuildWindows(wxFrame& frame, FrameOwner& owner) : m_frame(frame), m_owner(owner) {}
    ~FrameBuildWindows() override;

    CCompMsgFrm* GetCompilerMessages();
    CCompMsgFrm* GetCompilerMessagesIfMade() const { return m_compilerMessages; }
    void DestroyCompilerMessages();
    // A build runs in the compiler-messages window.
    bool IsBuilding() const;

    // False while a build of the document runs: the build is aborted, and what the caller
    // wanted is done once it has ended.
    enum class AfterBuild { nothing, closeDocument, closeFrame };
    bool CanCloseDocument(CBrevantoDoc& doc, AfterBuild then);

    // --- BVBuildWindows
    bool StartBuild(CBrevantoDoc& document, BuildRequest request) override;

private:
    void OnBuildEnded();

    wxFrame& m_frame;
    FrameOwner& m_owner;
    CCompMsgFrm* m_compilerMessages = nullptr;
    // A close of the document (or of the frame) waiting for the build to end.
    AfterBuild m_afterBuild = AfterBuild::nothing;
};
