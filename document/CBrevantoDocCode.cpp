// The C program generator and the build commands.
#include "document/CBrevantoDoc.h"
#include "model/CodeBuffer.h"

CodeBuffer& CBrevantoDoc::GetCodeBuffer() {
    if (!m_codeBuffer) m_codeBuffer = std::make_unique<CodeBuffer>();
    return *m_codeBuffer;
}

// Not generated yet: the generator is still to come.
bool CBrevantoDoc::GenerateCCode(bool, bool, CodeBuffer*) { return false; }

std::wstring& CBrevantoDoc::WriteCFileHeader(std::wstring& out, bool) {
    out.clear();
    return out;
}

std::wstring CBrevantoDoc::GetCFilePath() const {
    const std::wstring& path = GetPathName();
    const auto dot = path.rfind(L'.');
    return (dot == std::wstring::npos ? path : path.substr(0, dot)) + L".c";
}

void CBrevantoDoc::OnCompileAndProgram() {}
void CBrevantoDoc::OnCompileToHex() {}
void CBrevantoDoc::OnCheckCode() {}
