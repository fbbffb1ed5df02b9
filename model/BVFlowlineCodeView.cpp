// A macro's own C code for its code view: generated on its own, with the spans that tie each
// piece of text to the icon part that wrote it.
#include <memory>

#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/CodeBuffer.h"
#include "model/VarManager.h"

CodeBuffer& BVFlowline::GetCodeBuffer() {
    if (!m_codeBuffer) m_codeBuffer = std::make_shared<CodeBuffer>();
    return *m_codeBuffer;
}

void BVFlowline::GenerateCodeView(CodeViewSink* sink) {
    CodeBuffer& code = GetCodeBuffer();
    BVProject* document = GetDocument();
    {
        BVMacroScope scope(document ? &document->GetVarManager() : nullptr, this);
        code.GenerateQuiet(document, document ? document->GetDevice() : nullptr, this, nullptr);
    }
    m_codeViewBuilt = true;
    ++m_codeViewStamp;
    if (sink) sink->ShowCodeView(*this, code);
}
