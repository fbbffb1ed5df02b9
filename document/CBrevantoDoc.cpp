#include "document/CBrevantoDoc.h"

#include "model/BVExecContext.h"
#include "engine/KTE_Core.h"
#include "model/CNames.h"
#include "targets/BVPICDevice.h"

KTE_RuleSet& CBrevantoDoc::GetCodeRules() {
    const BVPICDevice* chip = GetDevice();
    m_codeRules.SetRuleFileName(chip ? std::optional<std::wstring>(chip->GetCodeReformerFile()) : std::nullopt);
    if (!m_codeRules.SizeNameProvider()) m_codeRules.SetSizeNameProvider(&GetCStringSizeName);
    return m_codeRules;
}

void CBrevantoDoc::DeclareProject(KTE_Core& core) {
    core.SetProject(this);
    core.DeclareVariables(GetVarManager());
    core.DeclareMacros(this);
    core.DeclareComponents(this);
}

bool CBrevantoDoc::ResolveComponentMacroName(const std::wstring& component, const std::wstring& macro,
                                             std::wstring& qualified) {
    return ::ResolveComponentMacroName(this, component, macro, qualified);
}

PortState* CBrevantoDoc::GetPortState() {
    BVExecContext* context = GetExecContext();
    return context ? context->GetPortState() : nullptr;
}
