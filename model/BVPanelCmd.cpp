#include "model/BVPanelCmd.h"

#include "model/BVExecContext.h"
#include "model/BVPanelCommands.h"
#include "model/CodeBuffer.h"
#include "model/ModelHooks.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"

QV_IMPLEMENT_SERIAL(BVPanelCmd, BVCommand, 1)

namespace {

constexpr PanelCommandRow kPanelCommands[] = {
    {L"NULL", 0, 0, false},      {L"GetVisible", 1, 1, true}, {L"Show", 2, 0, false},       {L"Hide", 3, 0, false},
    {L"Move", 4, 2, false},      {L"GetPos", 5, 2, true},     {L"SetPos", 6, 2, false},     {L"GetSize", 7, 2, true},
    {L"SetSize", 8, 2, false},   {L"GetCoords", 9, 4, true},  {L"SetCoords", 10, 4, false}, {L"GetColor", 11, 4, true},
    {L"SetColor", 12, 4, false}, {L"GetText", 13, 1, true},   {L"SetText", 14, 1, false},   {L"Refresh", 15, 0, false},
};

}  // namespace

const PanelCommandRow* LookupPanelCommand(const std::wstring& name) {
    for (const PanelCommandRow& row : kPanelCommands) {
        if (plat::EqualsNoCase(row.name, name)) return &row;
    }
    return nullptr;
}

std::wstring GetPanelCommandName(int number) {
    for (const PanelCommandRow& row : kPanelCommands) {
        if (row.number == number) return row.name;
    }
    return {};
}

BVPanelCmd::BVPanelCmd() {
    SetDescription(L"Panel Command");
}

std::wstring BVPanelCmd::JoinedParameters() const {
    std::wstring text;
    for (int i = 0; i < m_parameterCount; ++i) {
        if (i > 0) text += L";";
        text += m_parameters[static_cast<size_t>(i)];
    }
    return text;
}

std::wstring BVPanelCmd::FormatCommandText() const {
    std::wstring text = m_objectName + L":" + GetPanelCommandName(m_command);
    for (int i = 0; i < m_parameterCount; ++i) text += L":" + m_parameters[static_cast<size_t>(i)];
    return text;
}

bool BVPanelCmd::ParseCommandText(const std::wstring& text) {
    std::vector<std::wstring> tokens;
    size_t pos = 0;
    while (pos < text.size() && text[pos] == L':') ++pos;
    while (pos < text.size()) {
        size_t end = text.find(L':', pos);
        if (end == std::wstring::npos) end = text.size();
        tokens.push_back(plat::Trim(text.substr(pos, end - pos)));
        pos = end;
        while (pos < text.size() && text[pos] == L':') ++pos;
    }
    if (tokens.size() < 2 || tokens[0].empty() || tokens[1].empty()) return false;
    std::vector<std::wstring> parameters;
    for (size_t i = 2; i < tokens.size() && !tokens[i].empty(); ++i) parameters.push_back(tokens[i]);
    if (parameters.size() > kMaxParameters) return false;
    const PanelCommandRow* row = LookupPanelCommand(tokens[1]);
    if (!row || row->parameterCount != static_cast<int>(parameters.size())) return false;
    m_objectName = tokens[0];
    m_command = row->number;
    m_returnsValue = row->returnsValue;
    m_parameterCount = static_cast<std::int32_t>(parameters.size());
    for (size_t i = 0; i < kMaxParameters; ++i)
        m_parameters[i] = i < parameters.size() ? parameters[i] : std::wstring();
    return true;
}

void BVPanelCmd::Serialize(plat::Archive& ar) {
    BVCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(m_command) << static_cast<LONG>(m_returnsValue) << m_objectName
           << static_cast<LONG>(m_parameterCount);
        for (const std::wstring& p : m_parameters) ar << p;
        return;
    }
    LONG command = 0, returns = 0, count = 0;
    ar >> command >> returns >> m_objectName >> count;
    // The parameter array holds eight.
    if (count < 0 || count > kMaxParameters) throw plat::ArchiveException(plat::ArchiveException::genericException);
    m_command = command;
    m_returnsValue = returns != 0;
    m_parameterCount = count;
    for (std::wstring& p : m_parameters) ar >> p;
}

std::wstring BVPanelCmd::GetIconText() const {
    std::wstring text =
        L"Panel Command:\nObject  = " + m_objectName + L"\nCommand = " + GetPanelCommandName(m_command) + L"\n";
    if (m_parameterCount > 0) text += L"Params  = " + JoinedParameters();
    return text;
}

std::wstring BVPanelCmd::GetDetailsText(bool withDescription, const BVHitInfo*) const {
    return withDescription ? GetIconText() : GetCode(0, {});
}

std::wstring BVPanelCmd::GetCode(int indent, const std::wstring&) const {
    if (m_customCodeOn) return m_customCode;
    const std::wstring tabs = MakeTabs(indent);
    std::wstring text = tabs + L"//" + CommentLineText(m_description.str()) + L"\n";
    AppendComment(text, tabs + L"//Panel Command:\n", false);
    std::wstring block =
        L"//Object  = " + CommentLineText(m_objectName) + L"\n//Command = " + GetPanelCommandName(m_command) + L"\n";
    if (m_parameterCount > 0) block += L"//Params  = " + CommentLineText(JoinedParameters()) + L"\n";
    block += L"\n";
    return text + IndentedCode(block, indent) + L"\n";
}

bool BVPanelCmd::Execute(BVExecContext& context, BVPICDevice*, BVProject*, int) {
    if (BVPanelCommands* pane = context.GetPanelPane())
        pane->ExecuteObjectCommand(context, this, m_objectName, m_command, m_returnsValue, m_parameterCount,
                                   m_parameters.data());
    return true;
}

void BVPanelCmd::WriteCode(BVPICDevice*, CodeBuffer& out, BVFlowline*, int depth) {
    WriteCodeSpan(out, GetCode(depth, {}), kKindPanel, depth);
}

bool BVPanelCmd::EditProperties(BVProject* document, bool, BVPoint) {
    std::wstring code = FormatCommandText();
    if (EditInCCodeDialog(document, false, code) != CCodeEdit::ok) return false;
    return ParseCommandText(code);
}
