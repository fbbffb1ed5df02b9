/*
 * Answers what the build asks of its project from one document, held by reference, so the document
 * must outlive this host. Questions about text, paths and time stamps are passed on at each call
 * and nothing is cached here, so a changed document path shows in the next answer.
 */
#include "app/DocumentBuildHost.h"

#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "model/BVCommand.h"

std::wstring DocumentBuildHost::GetHeaderText() {
    std::wstring text;
    return m_document.WriteCFileHeader(text, false);
}

std::wstring DocumentBuildHost::GetCFilePath() {
    return ProgramGenerator::CFilePath(m_document.GetPathName());
}

std::wstring DocumentBuildHost::ExpandToolSwitches(const std::wstring& argument, bool configuration) {
    return m_document.ExpandToolSwitches(argument, configuration);
}

std::wstring DocumentBuildHost::GetDocumentFolder() {
    return m_document.GetDocumentFolder();
}

int DocumentBuildHost::CompareTimeStamps(int first, int second) {
    return m_document.GetGenerator().CompareTimeStamps(first, second);
}

void DocumentBuildHost::StampTime(int slot) {
    m_document.StampTime(slot);
}

CommandRefList* DocumentBuildHost::GetErrorList() {
    return m_document.GetCommandRefList(0);
}

BVProject* DocumentBuildHost::GetProject() {
    return &m_document;
}

void DocumentBuildHost::ShowErrorList() {
    // The roles can be null, and the request is then dropped, so a build also runs for a document
    // without a frame.
    if (const DocumentRoles* frame = m_document.GetRoles()) frame->explorer.ShowExplorerList(1, 0);
}

void DocumentBuildHost::InvalidateExplorer() {
    if (const DocumentRoles* frame = m_document.GetRoles()) frame->explorer.InvalidateExplorer();
}

void DocumentBuildHost::GoToCommand(BVCommand* icon) {
    // The icon's macro is looked up first because the document needs both to go there.
    if (icon) m_document.GoToCommand(m_document.FindMacroOfCommand(icon), icon);
}
