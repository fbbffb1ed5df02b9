/*
 * Holds one project and is the place where it is searched, changed and undone. Macros, global
 * variables, components and texts sit in a single Project object that Reset replaces as a whole.
 * Adding or removing a macro and renaming a variable follow one path: change the project, let
 * SetProgramModified renew the program id, macro numbers and caption, then save an undo step,
 * which SerializeUndo writes and later reads back. Views and explorer are reached through the
 * roles; these may be absent, and the work on the project then goes on without display.
 */
#include "document/CBrevantoDoc.h"

#include <algorithm>
#include <cwchar>
#include <random>
#include <stdexcept>

#include "components/host/BVComponent.h"
#include "document/BVDocumentFrame.h"
#include "document/DocumentTexts.h"
#include "document/KTE_CoreDeclareComponents.h"
#include "document/MacroViewHandover.h"
#include "document/ProjectArchive.h"
#include "engine/KTE_Core.h"
#include "model/BVCommand.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVTreeWalk.h"
#include "model/CNames.h"
#include "model/Calculation.h"
#include "model/CodeBuffer.h"
#include "model/VarManager.h"
#include "model/VarUsage.h"
#include "model/Variable.h"
#include "platform/archive/Archive.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "targets/BVPICDevice.h"
#include "targets/PortRef.h"

namespace {

bool g_undoInProgress = false;
LONG g_loadedVersion = CBrevantoDoc::kFileVersion;

// The text before the first "(".
std::wstring BareMacroName(const std::wstring& name) {
    // Without a "(" find returns npos and substr keeps the whole name, so "Delay(ms)" and "Delay"
    // both give "Delay".
    return name.substr(0, name.find(L'('));
}

// What is watched of a variable: one mark per element of an array, one for anything else.
std::vector<bool> WatchMarksOf(const Variable& v) {
    // A string gets a single mark even when IsArray is true for it; an array of 4 numbers gets 4.
    const bool elements = v.IsArray() && v.GetType() != VAR_STRING;
    std::vector<bool> marks(elements ? static_cast<size_t>(v.GetArraySize()) : 1);
    for (size_t j = 0; j < marks.size(); ++j) marks[j] = v.IsElementWatched(static_cast<int>(j));
    return marks;
}

// The watch names "FROM" and "FROM[j]" of a renamed member take its new key.
void RenameWatchNames(std::vector<std::wstring>& names, const std::wstring& from, const std::wstring& to) {
    // The test for "[" right after the old name keeps longer names apart: renaming COUNT changes
    // "COUNT[2]" but not "COUNTER".
    for (std::wstring& name : names)
        if (name == from ||
            (name.size() > from.size() && name.compare(0, from.size(), from) == 0 && name[from.size()] == L'['))
            name = to + name.substr(from.size());
}

}  // namespace

CBrevantoDoc::CBrevantoDoc()
    : CUndo(kUndoLevels, kUndoGrowth), m_p(std::make_unique<Project>()), m_tick(&plat::TickCount) {
    m_p->globals->SetDocument(this);
}

void CBrevantoDoc::SetRoles(const DocumentRoles& roles) {
    m_roles = std::make_unique<DocumentRoles>(roles);
}

void CBrevantoDoc::ClearRoles() {
    m_roles.reset();
}

CBrevantoDoc::~CBrevantoDoc() {
    // The run is stopped before its context goes, and both happen while the project and the other
    // members still exist.
    m_run.SetRunning(false);
    m_run.ResetContext();
}

void CBrevantoDoc::SetTickSource(TickSource source) {
    // An empty source falls back to the platform tick count, so m_tick is not left without a
    // function to call.
    m_tick = source ? std::move(source) : TickSource(&plat::TickCount);
}

LONG CBrevantoDoc::LoadedVersion() {
    // The version is one value for the whole program, shared by all documents, and starts as
    // kFileVersion.
    return g_loadedVersion;
}
void CBrevantoDoc::SetLoadedVersion(LONG version) {
    g_loadedVersion = version;
}
bool CBrevantoDoc::UndoInProgress() {
    return g_undoInProgress;
}

// Replacing the Project destroys its macros, components and variables, so pointers taken from them
// earlier must not be used afterwards. The new globals need their document set again, as in the
// constructor, and the lists are emptied because they were filled from commands of the old
// project.
void CBrevantoDoc::Reset() {
    m_preparation.Restart();
    m_p = std::make_unique<Project>();
    m_p->globals->SetDocument(this);
    m_lists.ClearAll();
}

std::wstring CBrevantoDoc::GetTitle() const {
    return m_file.GetTitle();
}

std::wstring CBrevantoDoc::GetDocumentFolder() const {
    return m_file.GetFolder();
}

// --- BVProject ---------------------------------------------------------------------------------

BVFlowline* CBrevantoDoc::FindMacro(const std::wstring& name, bool exact) {
    // Callers may pass a name with its parameter list; only the part before "(" is compared. With
    // exact false the first macro that matches without regard to case wins.
    const std::wstring bare = BareMacroName(name);
    for (auto& m : m_p->macros) {
        if (exact ? m->GetName() == bare : plat::EqualsNoCase(m->GetName(), bare)) return m.get();
    }
    return nullptr;
}

ProjectRun& CBrevantoDoc::RunInUse() {
    // The cast gives both branches the common base type, so the result refers to the member itself
    // in either mode.
    return m_p->icdMode ? static_cast<ProjectRun&>(m_inCircuit) : m_simulated;
}

const ProjectRun& CBrevantoDoc::RunInUse() const {
    return m_p->icdMode ? static_cast<const ProjectRun&>(m_inCircuit) : m_simulated;
}

BVFlowline* CBrevantoDoc::GetMacro(int index) {
    return index >= 0 && index < GetMacroCount() ? m_p->macros[static_cast<size_t>(index)].get() : nullptr;
}

// The top flowline counts only if this project owns it, so a command in a detached flowline gives
// null, as does a null command.
BVFlowline* CBrevantoDoc::FindMacroOfCommand(const BVCommand* command) {
    BVFlowline* top = command ? command->GetTopFlowline() : nullptr;
    for (auto& m : m_p->macros)
        if (m.get() == top) return top;
    return nullptr;
}

KTE_RuleSet& CBrevantoDoc::GetCodeRules() {
    return m_generator.GetCodeRules(GetDevice());
}

void CBrevantoDoc::DeclareProject(KTE_Core& core) {
    core.SetProject(this);
    core.DeclareVariables(GetVarManager());
    core.DeclareMacros(this);
    DeclareComponents(core, this);
}

bool CBrevantoDoc::ResolveComponentMacroName(const std::wstring& component, const std::wstring& macro,
                                             std::wstring& qualified) {
    // The leading "::" picks the free function; the plain name would find this member instead.
    return ::ResolveComponentMacroName(this, component, macro, qualified);
}

PortState* CBrevantoDoc::GetPortState() {
    BVExecContext* context = GetExecContext();
    // Null has two causes: there is no execution context, or the context has no simulated pins.
    return context ? context->GetPortState() : nullptr;
}

CommandRefList* CBrevantoDoc::GetCommandRefList(int index) {
    return m_lists.Get(index);
}

void CBrevantoDoc::SelectCommandInView(BVCommand* icon, int part, BVFlowline* macro, bool scroll) {
    if (m_roles) m_roles->views.SelectCommandInView(macro, icon, part, scroll);
}

// The order matters: the new id and numbers come before the undo step, so the step holds them, and
// the modified flag is set before the caption, so the star shows. Callers that pass saveUndo as
// false save the step themselves.
void CBrevantoDoc::SetProgramModified(bool newProgramId, bool saveUndo) {
    m_preparation.Restart();
    if (newProgramId) {
        NewProgramId();
        RenumberMacros();
    }
    m_file.SetModified(true);
    StampTime(1);
    if (saveUndo) SaveUndoStep();
    UpdateCaption();
}

void CBrevantoDoc::UpdateCaption() {
    if (!m_roles) return;
    m_roles->views.SetCaption(GetTitle() + (m_file.IsModified() ? L" *" : L""));
    m_roles->explorer.InvalidateExplorer();
}

// --- Program id, numbering, time stamps ------------------------------------------------------------

void CBrevantoDoc::NewProgramId() {
    static std::mt19937 random{std::random_device{}()};
    static DWORD fallback = 0;
    for (BYTE& b : m_p->programId) {
        DWORD r = static_cast<DWORD>(random());
        // Both end values are replaced: 0xFFFFFFFF would scale to 256, which does not fit in a
        // byte.
        if (r == 0 || r == 0xFFFFFFFFu) {
            const DWORD v = Now() + fallback + 1553713777u;
            // Rotates the 32 bits right by 5 without losing any. The result feeds the next
            // fallback, so two of them within the same tick still differ in their input.
            fallback = (v >> 5) | (v << 27);
            r = fallback;
        }
        // Scales 1..0xFFFFFFFE to 1..255, so such a draw gives no zero byte. For example,
        // 0x80000000 gives about 128.5, stored as 128.
        b = static_cast<BYTE>(static_cast<double>(r) / 4294967295.0 * 255 + 1);
    }
}

void CBrevantoDoc::RenumberMacros() {
    // The counter restarts once for the whole project, not per macro. Macro numbers are zero-based
    // and follow list order, so they go stale when the list changes until this runs again.
    MarkerCounter() = 0;
    int number = 0;
    for (auto& m : m_p->macros) {
        m->AssignMarkers();
        m->SetNumber(number++);
    }
}

void CBrevantoDoc::StampTime(int slot) {
    m_generator.StampTime(slot, Now());
}

LONG CBrevantoDoc::DefaultIcdDelay(LONG clockHz) {
    // A clock of 0 (a chip without a maximum clock, an old file) would divide by zero.
    const std::int64_t clock = clockHz > 0 ? clockHz : kDefaultClock;
    // The 64-bit product cannot overflow for a LONG clock, and the 1 added keeps the result above
    // zero. At 20000000 Hz it is 1000000000 / 120000000 = 8, plus 1, so 9.
    return static_cast<LONG>(1000000000LL / (clock * 6) + 1);
}

// Stores the values only; marking the project modified and saving an undo step are left to the
// caller.
void CBrevantoDoc::SetSupplementaryCode(bool on, const std::wstring& definitions, const std::wstring& functions) {
    m_p->supplementaryOn = on;
    m_p->supplementaryDefinitions = definitions;
    m_p->supplementaryFunctions = functions;
}

// --- Components ---------------------------------------------------------------------------------

BVComponent* CBrevantoDoc::GetComponent(int index) {
    return index >= 0 && index < GetComponentCount() ? m_p->components.Get(index) : nullptr;
}

// Unlike GetComponent, which returns null, a bad index throws here, so callers need not test the
// result for range.
BVComponent* CBrevantoDoc::GetComponentAt(int index) {
    if (index < 0 || index >= GetComponentCount()) throw std::out_of_range("component index");
    return m_p->components.At(index);
}

void CBrevantoDoc::AddComponent(std::unique_ptr<BVComponent> component) {
    m_p->components.Add(std::move(component));
}

BVComponent* CBrevantoDoc::FindComponent(const std::wstring& instanceName) {
    return m_p->components.Find(instanceName);
}

// Tries two forms of each component's name, one as the second argument and one as the first, and
// stops at the first use found. A project without components gives false.
bool CBrevantoDoc::IsComponentReferenced() {
    for (auto& c : m_p->components)
        if (IsMacroCalled(std::wstring(), c->FormatName(1)) || IsMacroCalled(c->FormatName(0), std::wstring()))
            return true;
    return false;
}

void CBrevantoDoc::RemoveAllComponents() {
    // The key bindings are found by instance name, so they must be cleared while the components
    // still exist to supply it.
    for (auto& c : m_p->components) m_p->keyMap.ClearComponent(c->FormatName(1));
    m_p->components.Clear();
}

// --- Macros and navigation ----------------------------------------------------------------------

bool CBrevantoDoc::MacroExists(const std::wstring& name) {
    // Compares the full text with case and does not cut at "(", unlike FindMacro: "Delay(ms)" does
    // not match a macro named "Delay".
    return std::any_of(m_p->macros.begin(), m_p->macros.end(), [&](auto& m) { return m->GetName() == name; });
}

BVFlowline* CBrevantoDoc::FindMacroByNumber(int number) {
    for (auto& m : m_p->macros)
        if (m->GetNumber() == number) return m.get();
    return nullptr;
}

// Takes ownership; the macro must not be null. The returned pointer stays valid when the list
// grows, because the list moves only the owning pointers. No undo step is saved here, which lets
// callers finish their change first.
BVFlowline* CBrevantoDoc::AppendMacro(std::unique_ptr<BVFlowline> macro) {
    macro->SetDocument(this);
    m_p->macros.push_back(std::move(macro));
    return m_p->macros.back().get();
}

BVFlowline* CBrevantoDoc::AddMacro(const BVFlowline& templateMacro) {
    auto macro = std::make_unique<BVFlowline>();
    // The new macro is filled from the template, which stays with the caller, and joins the
    // project only afterwards.
    macro->InitFrom(templateMacro);
    BVFlowline* added = AppendMacro(std::move(macro));
    SetProgramModified(true, false);
    SaveUndoStep();
    return added;
}

void CBrevantoDoc::RemoveMacro(const std::wstring& name) {
    auto it = std::find_if(m_p->macros.begin(), m_p->macros.end(), [&](auto& m) { return m->GetName() == name; });
    if (it == m_p->macros.end()) return;
    // Views of the macro are closed first, because the erase below destroys the flowline they
    // show.
    FindMacroView(it->get(), -1, false, false);
    m_p->macros.erase(it);
    SetProgramModified(true, false);
    SaveUndoStep();
}

void CBrevantoDoc::ClearSelections() {
    for (auto& m : m_p->macros)
        for (BVCommand* icon = m->GetFirstCommand(); icon; icon = GetNextCommand(icon, nullptr, kWalkAll))
            icon->SetSelected(false);
}

void CBrevantoDoc::RegisterMacroVariables() {
    for (auto& m : m_p->macros) m->RegisterVariables(*m_p->globals, true);
}

// Also closes views: with show false it closes those of the given kind and returns false. True
// means that a view was really shown, so without roles the result is false.
bool CBrevantoDoc::FindMacroView(BVFlowline* macro, int viewKind, bool show, bool open) {
    if (!macro) return false;
    bool shown = false;
    if (m_roles) {
        if (!show)
            m_roles->views.CloseMacroViews(macro, viewKind);
        else
            shown = m_roles->views.ShowMacroView(macro, viewKind, open, nullptr);
        m_roles->explorer.InvalidateExplorer();
    }
    return shown;
}

bool CBrevantoDoc::FindMacroViewByName(const std::wstring& name, int viewKind, bool show, bool open) {
    return FindMacroView(FindMacro(name, true), viewKind, show, open);
}

void CBrevantoDoc::GoToCommand(BVFlowline* macro, BVCommand* icon) {
    // The macro may be left out when the icon is given. If the icon belongs to no macro of the
    // project, nothing happens.
    if (!macro) macro = FindMacroOfCommand(icon);
    if (!macro) return;
    FindMacroView(macro, -1, true, true);
    if (m_roles) m_roles->views.SelectCommandInView(macro, icon, 0, true);
    // Clears the old selection in this macro only; ClearSelections does so for the whole project.
    for (BVCommand* c = macro->GetFirstCommand(); c; c = GetNextCommand(c, nullptr, kWalkAll)) c->SetSelected(false);
    // During a run the view still moves to the icon, but the icon is not marked as selected or
    // focused.
    if (icon && !m_run.IsRunning() && icon->IsSelectable()) {
        icon->SetSelected(true);
        icon->SetFocused(true);
    }
    RefreshViews(macro, false);
}

void CBrevantoDoc::RefreshViews(BVFlowline* macro, bool relayout) {
    if (!m_roles) return;
    m_roles->views.RefreshViews(macro, relayout);
    m_roles->explorer.InvalidateExplorer();
}

void CBrevantoDoc::ReopenStoredViews() {
    if (!m_roles) return;
    BVFlowline* main = GetFirstMacro();
    // The records stay in the project, and the first macro is skipped even when one of them names
    // it.
    for (const ViewPlacement& record : m_p->viewPlacements) {
        BVFlowline* macro = FindMacro(record.macroName, true);
        if (macro && macro != main) m_roles->views.ShowMacroView(macro, record.viewKind, true, &record);
    }
}

void CBrevantoDoc::ApplyViewPlacements(bool withWindowPlacements) {
    // The list is taken out of the project, so a second call opens nothing, and without roles the
    // records are dropped. After the reversal the first record is opened last.
    ViewPlacementList list = std::move(m_p->viewPlacements);
    m_p->viewPlacements.clear();
    std::reverse(list.begin(), list.end());
    if (!m_roles) return;
    for (ViewPlacement& record : list) {
        BVFlowline* macro = FindMacro(record.macroName, true);
        if (!macro) continue;
        // An empty placement keeps the macro and view kind but drops the stored window position.
        if (!withWindowPlacements) record.placement = WindowPlacement{};
        m_roles->views.ShowMacroView(macro, record.viewKind, true, &record);
    }
}

// --- References and variables ----------------------------------------------------------------------

bool CBrevantoDoc::FindMacroCall(const std::wstring& first, const std::wstring& second, BVCommand** icon,
                                 BVFlowline** macro) {
    UsageFilter filter;
    std::wstring name = first;
    // The two names choose the search: "" and "LED1" look for the component, "LED1" and "Init" for
    // the component macro "LED1::Init", and "Delay" and "" for a call of that macro. The outputs
    // are set only on a hit.
    if (!second.empty()) {
        // A component by its name, or one of its macros.
        filter.kinds = first.empty() ? kUsageComponent : kUsageComponentMacro;
        name = first.empty() ? second : first + L"::" + second;
    } else {
        filter.kinds = kUsageMacroCall;
    }
    for (auto& m : m_p->macros) {
        if (BVCommand* found = m->FindUsage(name, filter)) {
            if (icon) *icon = found;
            if (macro) *macro = m.get();
            return true;
        }
    }
    return false;
}

namespace {

// True when the expression text (an initial or parameter value) uses the name.
bool ValueTextUses(const std::wstring& text, const std::wstring& name, BVFlowline* macro, const UsageFilter& filter) {
    if (text.empty()) return false;
    VarUsageSet set;
    // The parse collects the names used in the text into the set, which is then searched, so a
    // match is by name and not by substring.
    ValidateExpression(text, L"@exp", macro, false, set);
    return FindInUsageSet(name, filter, set, nullptr);
}

}  // namespace

// True comes with three kinds of output: macro and icon for a use in a command, macro and null
// icon for a parameter value, and both null for the initial value of a global. On false the
// outputs are untouched.
bool CBrevantoDoc::FindVariable(const std::wstring& name, BVFlowline** outMacro, BVCommand** outIcon, bool assigned,
                                bool read) {
    std::wstring cut = name;
    const size_t bracket = cut.find(L'[');
    // An index is cut off, so "DATA[3]" is searched as "DATA"; a name that starts with "[" is left
    // whole.
    if (bracket != std::wstring::npos && bracket > 0) cut = cut.substr(0, bracket);
    std::wstring macroPart, bare, size;
    SplitVarName(cut, macroPart, bare, size);
    UsageFilter filter{0, assigned, read};

    auto searchMacro = [&](BVFlowline* m) -> bool {
        // Sets the scope in which the parameter texts below are parsed; it lasts until the lambda
        // returns.
        BVMacroScope scope(m_p->globals.get(), m);
        for (int i = 0; i < m->GetParamCount(); ++i) {
            if (ValueTextUses(m->GetParam(i)->GetValueText(false), cut, m, filter)) {
                if (outMacro) *outMacro = m;
                if (outIcon) *outIcon = nullptr;
                return true;
            }
        }
        if (BVCommand* icon = m->FindUsage(cut, filter)) {
            if (outMacro) *outMacro = m;
            if (outIcon) *outIcon = icon;
            return true;
        }
        return false;
    };

    // A name with a scope is looked for in its own macro only. An unknown macro gives false
    // without a wider search.
    if (!macroPart.empty() || HasScopeDot(cut)) {
        BVFlowline* m = FindMacro(macroPart, true);
        return m && searchMacro(m);
    }
    VarManager& globals = *m_p->globals;
    for (size_t i = 0; i < globals.GetCount(); ++i) {
        Variable* v = globals.GetAt(i);
        // Parsed in the main macro, whose document gives the parse the globals' names.
        if (v->IsInitialised() && ValueTextUses(v->GetValueText(false), cut, GetFirstMacro(), filter)) {
            if (outMacro) *outMacro = nullptr;
            if (outIcon) *outIcon = nullptr;
            return true;
        }
    }
    for (auto& m : m_p->macros)
        if (searchMacro(m.get())) return true;
    return false;
}

bool CBrevantoDoc::RenameVariable(const std::wstring& oldName, const std::wstring& newName, int type) {
    const std::wstring from = StripArrayIndex(oldName), to = StripArrayIndex(newName);
    // Key, size and watch marks are read now because the rename changes the variable they come
    // from. The pointer is used again after the rename.
    Variable* renamed = m_p->globals->FindVariable(from);
    const std::wstring oldKey = renamed ? renamed->GetKey() : std::wstring();
    const int oldSize = renamed ? renamed->GetArraySize() : 0;
    const std::vector<bool> marks = renamed ? WatchMarksOf(*renamed) : std::vector<bool>();
    if (!m_p->globals->RenameVariable(from, to, type)) return false;
    // Its watches follow it: the set takes the name without its size, which would drop the
    // marks of an array or string, and a macro member's watch is kept by its name.
    if (renamed) {
        std::wstring macroPart, bare, size;
        SplitVarName(newName, macroPart, bare, size);
        // The size is restored before the marks, which are set per element. A new name without a
        // size keeps the old one; "DATA[20]" sets 20, and base 0 also accepts "0x10" as 16.
        if (oldSize > 0)
            renamed->SetArraySize(size.empty() ? oldSize : static_cast<int>(std::wcstol(size.c_str(), nullptr, 0)));
        for (size_t j = 0; j < marks.size(); ++j) renamed->SetElementWatched(marks[j], static_cast<int>(j));
        RenameWatchNames(m_p->watchNames, oldKey, renamed->GetKey());
    }
    std::wstring macroPart, bare, size;
    SplitVarName(from, macroPart, bare, size);
    // A macro member can be referred to only inside its macro, so just that one is changed; a
    // global name is replaced in every macro. This precedes the undo step, so the step holds
    // matching names.
    if (HasScopeDot(from)) {
        if (BVFlowline* m = FindMacro(macroPart, true)) m->RenameReference(from, to, 2);
    } else {
        for (auto& m : m_p->macros) m->RenameReference(from, to, 5);
    }
    SetProgramModified(true, false);
    SaveUndoStep();
    RefreshViews(nullptr, true);
    return true;
}

void CBrevantoDoc::RemoveGlobalVariable(const std::wstring& name) {
    m_p->globals->ReleaseVariable(name, L"", true);
}

// Steps from icon to icon until one has the flag in the wanted state. The start itself is not
// tested, and coming back to it ends the search with null.
BVCommand* CBrevantoDoc::FindCommandByFlag(BVCommand* start, int flag, bool state, bool backwards) {
    auto step = [&](BVCommand* icon) {
        return backwards ? FindPrevCommandInDocument(this, icon, start != nullptr)
                         : FindNextCommandInDocument(this, icon, start != nullptr);
    };
    // Bounded by the icons of the document, so a start outside it cannot loop for ever.
    size_t limit = 2;
    // Two macros with 3 and 5 icons give 2 + 5 + 7 = 14 steps at most.
    for (auto& m : m_p->macros) limit += static_cast<size_t>(m->CountIcons()) + 2;
    BVCommand* icon = step(start);
    for (size_t n = 0; icon && icon != start && n < limit; ++n) {
        if (icon->GetFlag(flag, 0) == state) return icon;
        icon = step(icon);
    }
    return nullptr;
}

void CBrevantoDoc::ListVariableUses(const std::wstring& name, int descriptionKind, int listNumber) {
    CommandRefList* list = GetCommandRefList(listNumber);
    if (!list) return;
    std::wstring cut = name;
    const size_t bracket = cut.find(L'[');
    if (bracket != std::wstring::npos && bracket > 0) cut = cut.substr(0, bracket);
    VarUsageSet set;
    // Kind 2 limits the search to the macro named in the variable's scope; other kinds collect
    // from all macros.
    if (descriptionKind == 2) {
        std::wstring macroPart, bare, size;
        SplitVarName(cut, macroPart, bare, size);
        if (BVFlowline* m = FindMacro(macroPart, true)) m->CollectVarUsage(set);
    } else {
        for (auto& m : m_p->macros) m->CollectVarUsage(set);
    }
    VarUsageSet kept;
    FilterUsageSet(cut, UsageFilter{descriptionKind == 2 ? kUsageMacroVariable : 0u, true, true}, false, set, kept);
    // Cleared even when nothing was kept, so results of an earlier search do not remain. Uses
    // without a command are left out, as there is no icon to refer to.
    list->Clear();
    for (const VarUsage& u : kept)
        if (u.command) list->SetForCommand(u.command, L"");
    if (m_roles) m_roles->explorer.ShowExplorerList(1, 1);
}

// --- Undo ------------------------------------------------------------------------------------------

void CBrevantoDoc::SerializeUndo(plat::Archive& ar) {
    // The destructor resets the flag on every way out, including the early return and an
    // exception.
    struct Flag {
        Flag() { g_undoInProgress = true; }
        ~Flag() { g_undoInProgress = false; }
    } flag;
    // Undo records use the current format on both ways, even if the project was loaded from an
    // older file.
    plat::DocumentVersionScope version(kFileVersion);
    plat::ModifiedFlagsScope modifiedFlags(true);
    if (ar.IsStoring()) {
        // The loading branch must read in exactly this order: macros, globals, four texts, then
        // the id as raw bytes without a length.
        ProjectArchive::SerializeMacros(ar, *this, *m_p);
        m_p->globals->Serialize(ar);
        ar << m_p->supplementaryDefinitions << m_p->supplementaryFunctions << m_p->title << m_p->description;
        ar.Write(m_p->programId.data(), m_p->programId.size());
        m_file.ClearLoadReport();
        return;
    }
    // The old macros are kept alive until HandMacroViewsOver has dealt with their views; only then
    // are they destroyed.
    std::vector<std::unique_ptr<BVFlowline>> old = std::move(m_p->macros);
    m_p->macros.clear();
    ProjectArchive::SerializeMacros(ar, *this, *m_p);
    m_file.ClearLoadReport();
    HandMacroViewsOver(*this, old);
    old.clear();
    // Emptied first, so variables created after the step was saved do not survive it.
    m_p->globals->RemoveAll();
    m_p->globals->Serialize(ar);
    ar >> m_p->supplementaryDefinitions >> m_p->supplementaryFunctions >> m_p->title >> m_p->description;
    const auto id = ar.ReadBytes(m_p->programId.size());
    std::copy(id.begin(), id.end(), m_p->programId.begin());
    RefreshViews(nullptr, true);
}

void CBrevantoDoc::OnEditUndo() {
    // Undo and redo replace the macro objects, so neither is done while a run may be using them.
    if (!m_run.IsRunning()) Undo();
}

void CBrevantoDoc::OnEditRedo() {
    if (!m_run.IsRunning()) Redo();
}
