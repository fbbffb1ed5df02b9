#include "model/BVCalculationCmd.h"

#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/Calculation.h"
#include "model/CodeBuffer.h"
#include "model/ModelHooks.h"
#include "model/StringCalculation.h"
#include "model/ValidatorData.h"
#include "model/VarManager.h"
#include "platform/archive/Archive.h"
#include "support/TextUtilities.h"

QV_IMPLEMENT_SERIAL(BVCalculationCmd, BVCommand, 1)
QV_IMPLEMENT_SERIAL(BVStringCalcCmd, BVCalculationCmd, 1)

namespace {

constexpr std::uint32_t kTextCalculation = 229;
constexpr const wchar_t* kGrammarSet = L"@set";

}  // namespace

std::wstring CalculationStatementLine(const std::wstring& s) {
    if (s.empty()) return {};
    if (s.compare(0, 2, L"//") == 0) return s + L"\n";
    const size_t p = s.find(L"//");
    if (p != std::wstring::npos && p > 0) {
        size_t q = p - 1;
        while (q > 0 && (s[q] == L' ' || s[q] == L'\t')) --q;
        return s.substr(0, q + 1) + L";" + s.substr(q + 1) + L"\n";
    }
    return s + L";\n";
}

namespace {

VarManager* VariablesOf(BVFlowline* macro) {
    BVProject* document = macro ? macro->GetDocument() : nullptr;
    return document ? &document->GetVarManager() : nullptr;
}

}  // namespace

BVCalculationCmd::BVCalculationCmd() {
    SetDescription(ModelText(kTextCalculation));
}

BVCalculationCmd::~BVCalculationCmd() {
    ClearCalculations();
}

void BVCalculationCmd::ClearCalculations() {
    m_joinedIn = 0;
    for (Calculation* c : m_calculations) delete c;
    m_calculations.clear();
}

Calculation& BVCalculationCmd::AddCalculation(const std::wstring& text) {
    auto* c = new Calculation();
    c->SetText(text, kGrammarSet);
    m_calculations.push_back(c);
    m_joinedIn = 0;
    return *c;
}

// --- Archive -----------------------------------------------------------------------------

void BVCalculationCmd::SerializeCalculations(plat::Archive& ar) {
    m_joinedIn = 0;
    if (ar.IsStoring()) {
        ar.WriteCount(m_calculations.size());
        for (Calculation* c : m_calculations) ar.WriteObject(c);
        return;
    }
    ClearCalculations();
    const DWORD count = ar.ReadCount();
    for (DWORD i = 0; i < count; ++i) m_calculations.push_back(ar.ReadOwnedObject<Calculation>());
}

void BVCalculationCmd::Serialize(plat::Archive& ar) {
    BVCommand::Serialize(ar);
    SerializeCalculations(ar);
}

void BVStringCalcCmd::Serialize(plat::Archive& ar) {
    if (ar.IsStoring() || plat::DocumentVersion() >= 36) {
        BVCalculationCmd::Serialize(ar);
        return;
    }
    BVCommand::Serialize(ar);
    ClearCalculations();
    const DWORD count = ar.ReadCount();
    for (DWORD i = 0; i < count; ++i) {
        std::unique_ptr<StringCalculation> line(ar.ReadOwnedObject<StringCalculation>());
        std::wstring text;
        line->GetAssignmentText(text);
        AddCalculation(text);
    }
}

// --- Texts -----------------------------------------------------------------------------------

std::wstring BVCalculationCmd::GetIconText() const {
    std::wstring text;
    for (size_t i = 0; i < m_calculations.size(); ++i) {
        if (i > 0) text += L"\n";
        text += m_calculations[i]->GetText();
    }
    return text;
}

std::wstring BVCalculationCmd::GetDetailsText(bool withDescription, const BVHitInfo*) const {
    BVFlowline* macro = GetTopFlowline();
    BVMacroScope scope(VariablesOf(macro), macro);
    if (withDescription) {
        const std::wstring d = m_description.empty() ? ModelText(kTextCalculation) : m_description.str();
        return d + L":\n\n" + GetIconText();
    }
    return GetCode(0, {});
}

std::wstring BVCalculationCmd::GetCode(int indent, const std::wstring&) const {
    if (m_customCodeOn) return m_customCode;
    std::wstring text;
    AppendComment(text, L"//" + CommentLineText(m_description.str()) + L"\n", true);
    AppendComment(text, L"//" + ModelText(kTextCalculation) + L":\n", false);
    std::vector<std::wstring> lines;
    SplitString(GetIconText(), L"\n", lines);
    for (const std::wstring& line : lines) AppendComment(text, L"//  " + CommentLineText(line) + L"\n", false);
    BVFlowline* macro = GetTopFlowline();
    for (const Calculation* c : m_calculations) text += CalculationStatementLine(c->GetCCode(macro));
    IndentCodeText(text, indent);
    return text;
}

void BVCalculationCmd::WriteCode(BVPICDevice*, CodeBuffer& out, BVFlowline* macro, int depth) {
    WriteCodeSpan(out, GetCode(depth, macro ? macro->GetName() : std::wstring()), kKindCalculation, depth);
}

// --- Search texts -------------------------------------------------------------------------------

bool BVCalculationCmd::GetSearchTexts(ValidatorList& list) {
    BVCommand::GetSearchTexts(list);
    for (Calculation* c : m_calculations) {
        ValidatorData record(this);
        record.Reset();
        record.grammar = c->GetGrammar();
        record.text = c->GetText();
        list.Add(record);
    }
    return true;
}

bool BVCalculationCmd::SetSearchTexts(ValidatorList& list) {
    m_joinedIn = 0;
    BVCommand::SetSearchTexts(list);
    for (Calculation* c : m_calculations) {
        ValidatorData record;
        if (!list.GetNext(record)) break;
        c->ParseForCommand(record.text, record.grammar, this, true);
    }
    return true;
}

// --- Simulation ------------------------------------------------------------------------------------

bool BVCalculationCmd::Compile(BVExecContext&, BVPICDevice*, BVProject*, std::wstring& error) {
    const std::uint64_t scope = OpenParseScopeNumber();
    if (scope != 0 && m_joinedIn == scope && m_joined.size() == m_calculations.size()) return true;
    m_joinedIn = 0;
    BVFlowline* macro = GetTopFlowline();
    for (Calculation* c : m_calculations) {
        if (!IsEmptyExpressionText(c->GetText()) && c->Compile(macro) != 0) {
            m_program.Clear();
            m_program.SetLocalCount(0);
            m_joined.clear();
            error = c->GetErrorText();
            return false;
        }
    }
    Join();
    return true;
}

// Joins the compiled calculations' programs into the icon's, unless it holds them already.
bool BVCalculationCmd::Join() {
    bool same = m_joined.size() == m_calculations.size() && !m_joined.empty();
    for (size_t k = 0; k < m_calculations.size() && same; ++k) {
        const Calculation* c = m_calculations[k];
        same = m_joined[k].first == c && m_joined[k].second == c->GetProgramVersion();
    }
    if (same) return true;
    m_program.Clear();
    m_program.SetLocalCount(0);
    m_joined.clear();
    for (Calculation* c : m_calculations) {
        if (!IsEmptyExpressionText(c->GetText())) {
            const KTE_Code* code = c->GetProgram(this);
            if (code && code->GetSize() > 0) m_program.AppendCopy(*code, true);
        }
        m_joined.emplace_back(c, c->GetProgramVersion());
    }
    return true;
}

bool BVCalculationCmd::Execute(BVExecContext& context, BVPICDevice*, BVProject*, int) {
    context.Execute(this, m_program);
    return true;
}

void BVCalculationCmd::ResetSimulation(BVExecContext&, BVPICDevice*, BVProject*) {
    // The program stays for the next run, which keeps it when nothing changed.
}

int BVCalculationCmd::FindExpressionError(BVCommand*& icon, std::wstring& text) {
    m_joinedIn = 0;
    BVFlowline* macro = GetTopFlowline();
    for (Calculation* c : m_calculations) {
        if (const int code = c->Compile(macro); code != 0) {
            icon = this;
            text = c->GetErrorText();
            return code;
        }
    }
    // In the start's scope the icon's program is joined here, with everything in cache.
    if (const std::uint64_t scope = OpenParseScopeNumber()) {
        Join();
        m_joinedIn = scope;
    }
    return 0;
}

// --- Editing -------------------------------------------------------------------------------------

bool BVCalculationCmd::EditProperties(BVProject* document, bool, BVPoint) {
    m_joinedIn = 0;
    BVIconDialogs* dialogs = GetIconDialogs();
    if (!dialogs) return false;
    std::wstring description = m_description, comment = m_comment;
    if (!dialogs->EditCalculation(document, *this, m_calculations, description, comment)) return false;
    SetDescription(description);
    m_comment = comment;
    return true;
}
