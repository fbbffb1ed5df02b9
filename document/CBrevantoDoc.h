#pragma once
// The project document as the document-level code (simulation, code generation, component
// hosting) uses it. The document class itself implements this interface; the flowchart
// model and the engine see it through BVProject.
#include <string>
#include <vector>

#include "engine/KTE_CodeRules.h"
#include "model/BVProject.h"

class BVComponent;
class BVExecContext;

class CBrevantoDoc : public BVProject {
public:
    // The placed components in order.
    virtual int GetComponentCount() const = 0;
    virtual BVComponent* GetComponent(int index) = 0;
    // The running simulation, null when none runs.
    virtual BVExecContext* GetExecContext() = 0;

    // The framework's document operations, as the application's document manager calls
    // them. The project document overrides them; the defaults refuse.
    virtual bool OnNewDocument() { return false; }
    virtual bool OnOpenDocument(const std::wstring& path) { return false; }
    virtual bool OnSaveDocument(const std::wstring& path) { return false; }
    virtual void OnCloseDocument() {}
    virtual bool IsModified() const { return false; }
    virtual void SetModifiedFlag(bool modified = true) {}
    virtual std::wstring GetPathName() const { return {}; }
    virtual std::wstring GetTitle() const { return {}; }

    // The chip's rule file (else the program's), loaded once per rule file.
    KTE_RuleSet& GetCodeRules() override;
    // Globals, macros and the callable macros of the placed components.
    void DeclareProject(KTE_Core& core) override;
    bool ResolveComponentMacroName(const std::wstring& component, const std::wstring& macro,
                                   std::wstring& qualified) override;
    // The pins of the running simulation's execution context.
    PortState* GetPortState() override;
    // The chip's port and delay code (document/CBrevantoDocChipCode.cpp).
    void GeneratePortCode(std::wstring& out, bool output, bool oneBit, bool masked, DWORD mask, const PortRef& ref,
                          BVFlowline* macro, const Calculation& calculation, int indent) override;
    void GenerateDelayCode(std::wstring& out, int unit, BVFlowline* macro, const Calculation& calculation,
                           int indent) override;

private:
    KTE_RuleSet m_codeRules;
};

// The qualified name ("LCD1.Print") of a component macro as typed: the component by its
// plain instance name (case counts), the macro by its name or display name (any case).
// False, with the two names joined, when there is no such component or macro.
bool ResolveComponentMacroName(CBrevantoDoc* document, const std::wstring& component, const std::wstring& macro,
                               std::wstring& qualified);
