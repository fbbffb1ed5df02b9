#pragma once
// Declarations of a core from the document layer: the callable macros of the project's
// placed components (their controls' macros and their customised functions), entered into
// the core's table of component macros.
class BVComponent;
class CBrevantoDoc;
class Function;
class KTE_Core;

// The callable macros of every placed component of the document, in order.
void DeclareComponents(KTE_Core& core, CBrevantoDoc* document);
// Raises the COM error (plat::ComError, E_POINTER) for a control without the component interface.
void DeclareComponent(KTE_Core& core, BVComponent* component);
void DeclareComponentMacro(KTE_Core& core, BVComponent* component, int macroIndex);
void DeclareCustomFunction(KTE_Core& core, BVComponent* component, const Function& function);
