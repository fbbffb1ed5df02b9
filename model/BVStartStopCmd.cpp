#include "model/BVStartStopCmd.h"

#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/CodeBuffer.h"
#include "model/ModelHooks.h"
#include "platform/archive/Archive.h"

QV_IMPLEMENT_SERIAL(BVStartStopCmd, BVCommand, 1)

void BVStartStopCmd::Serialize(plat::Archive& ar) {
    BVCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(m_isStart) << static_cast<LONG>(m_alternateEndText) << static_cast<LONG>(m_hidden);
        return;
    }
    LONG start = 0, alternate = 0, hidden = 0;
    ar >> start >> alternate >> hidden;
    m_isStart = start != 0;
    m_alternateEndText = alternate != 0;
    m_hidden = hidden != 0;
}

void BVStartStopCmd::SetSkinTexts(BVSkinTexts& texts, int) {
    const std::uint32_t number = m_isStart ? 138 : (m_alternateEndText ? 187 : 139);
    texts.SetString(L"desc", ModelText(number), 0);
}

bool BVStartStopCmd::GetFlag(int number, int part) const {
    if (number == kFlagHidden) return m_hidden;
    if (number == kFlagModified) return false;
    return BVCommand::GetFlag(number, part);
}

void BVStartStopCmd::SetFlag(int number, bool value, int part) {
    if (number == kFlagHidden)
        m_hidden = value;
    else
        BVCommand::SetFlag(number, value, part);
}

bool BVStartStopCmd::Execute(BVExecContext& context, BVPICDevice*, BVProject*, int) {
    if (m_hidden || m_isStart) return true;
    context.ReturnFromMacro(context.GetCore().FindVariable(L"Return", true, true));
    return true;
}

bool BVStartStopCmd::EditProperties(BVProject* document, bool, BVPoint) {
    if (m_hidden) return false;
    if (BVIconDialogs* dialogs = GetIconDialogs()) dialogs->EditCurrentMacro(document);
    return true;
}

void BVStartStopCmd::WriteCode(BVPICDevice*, CodeBuffer& out, BVFlowline*, int) {
    if (!m_hidden) return;
    // An empty span where the previous one ended places the hidden icon in the text.
    CodeSpan span = out.GetOpenSpan();
    span.start = span.end;
    span.command = CodeBuffer::MakeRef(this);
    span.part = 0;
    span.slots[0].command.Clear();
    span.flags = 3;
    out.AddSpan(span);
}

std::wstring BVStartStopCmd::GetTypeName() const {
    if (m_hidden) return m_isStart ? L"BVHiddenCmd" : L"";
    return m_isStart ? L"BVStartCmd" : L"BVStopCmd";
}
