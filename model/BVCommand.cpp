/*
 * Implements the shared behaviour of flowchart icons, plus the text helpers used for generating
 * and editing C code. An icon hangs under a flowline and holds flowlines as its own children, so a
 * walk over a whole macro alternates between the two: an icon asks its branches, and they ask
 * their icons. The tree-walking defaults here all rest on GetBranchCount and GetBranch, which a
 * kind may override. Many changes end in the modified flag, which construction and loading clear
 * again at the end. Loading follows the field order that storing writes, gated by the document
 * version.
 */
#include "model/BVCommand.h"

#include <algorithm>

#include "model/BVCommandRef.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/CodeBuffer.h"
#include "model/ModelHooks.h"
#include "model/ValidatorData.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"
#include "support/ApplicationOptions.h"
#include "support/LanguageText.h"

QV_IMPLEMENT_SERIAL(BVCommand, plat::Object, 1)

namespace {

constexpr std::uint32_t kTextIcon = 135;
constexpr std::uint32_t kTextNoComment = 33366;

// Holds the one value that NextIconId and SetIconIdCounter share. It starts at 0, so the first id
// handed out is 1.
std::uint32_t& IdCounter() {
    static std::uint32_t counter = 0;
    return counter;
}

// {0, 0} stands for no limit. The result is used as the initial box size and again when an icon
// with a stored size of {1, 1} is shown.
BVPoint AnnotationLimit() {
    const ApplicationOptions& o = GetModelOptions();
    if (o.GetLimitAnnotation() == 0) return {0, 0};
    return {o.GetMaxAnnotationX(), o.GetMaxAnnotationY()};
}

}  // namespace

std::uint32_t NextIconId() {
    std::uint32_t& counter = IdCounter();
    // At 0xFFFFFFFF the first increment wraps to 0 and the second gives 1, which keeps 0 out of
    // the ids. After such a wrap, ids can repeat, because nothing here checks whether a number is
    // still in use.
    if (++counter == 0) ++counter;
    return counter;
}

void SetIconIdCounter(std::uint32_t value) {
    IdCounter() = value;
}

int& MarkerCounter() {
    static int counter = 0;
    return counter;
}

std::wstring ModelText(std::uint32_t number) {
    return LanguageText(number);
}

// --- Construction --------------------------------------------------------------------

BVCommand::BVCommand() : BVTreeNode(Kind::Command), m_id(NextIconId()) {
    const ApplicationOptions& o = GetModelOptions();
    m_annotationMode = o.GetAnnotationMode();
    const IconAreaSize area = GetIconAreaSize();
    // The upright extents are signed, with up positive. An icon area 40 wide and 30 high gives
    // {36, 60, 80, -60}.
    m_annotationBounds = {36, 2 * area.height, 2 * area.width, -2 * area.height};
    m_annotationSize = AnnotationLimit();
    SetDescription(ModelText(kTextIcon));
    // Must come after SetDescription, which sets the flag; otherwise every new icon would start
    // out as modified.
    m_modified = false;
}

BVCommand::~BVCommand() {
    // Branches first: their icons leave the macro's id map while this icon still links
    // them to it.
    while (link.firstChild) delete link.firstChild->owner;
    // Needs the parent link to find the macro, so it has to run before Unlink. The loop above
    // likewise ends only if each deleted child takes itself out of the child list.
    if (BVFlowline* top = GetTopFlowline()) top->UnmapCommand(this);
    link.Unlink();
}

void BVCommand::SetDefaultAnnotationX(std::int32_t x) {
    m_annotationPos = {x, 0};
}

// --- Tree ----------------------------------------------------------------------------

BVFlowline* BVCommand::GetFlowline() const {
    // Null for an icon that is not linked into a tree, such as one just created; callers have to
    // expect that.
    return link.parent ? AsFlowline(link.parent->owner) : nullptr;
}

BVFlowline* BVCommand::GetTopFlowline() const {
    BVFlowline* flowline = GetFlowline();
    return flowline ? flowline->GetTopFlowline() : nullptr;
}

// Counts by walking the child list and skips children that are not flowlines, so the cost grows
// with the number of children.
int BVCommand::GetBranchCount() const {
    int n = 0;
    for (const BVTreeLink* c = link.firstChild; c; c = c->next) {
        if (AsFlowline(c->owner)) ++n;
    }
    return n;
}

BVFlowline* BVCommand::GetBranch(int index) const {
    int n = 0;
    for (const BVTreeLink* c = link.firstChild; c; c = c->next) {
        auto* branch = AsFlowline(c->owner);
        // The null test comes first so that n advances for flowlines only. An index therefore
        // means the same here as in GetBranchCount, and one that is negative or too large ends in
        // null.
        if (branch && n++ == index) return branch;
    }
    return nullptr;
}

bool BVCommand::ContainsCommand(const BVCommand* icon) const {
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (const BVFlowline* b = GetBranch(i); b && b->Encloses(icon)) return true;
    }
    return false;
}

void BVCommand::SetMacroName(const std::wstring& name) {
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (BVFlowline* b = GetBranch(i)) b->SetMacroName(name);
    }
}

// Climbs from the icon to its flowline, then to the icon owning that flowline, until one is
// disabled or no owner is left. An enabled icon inside a disabled loop thus gives true, although
// its own flag is off.
bool BVCommand::IsDisabledInContext() const {
    for (const BVCommand* icon = this; icon;) {
        if (icon->GetFlag(kFlagDisabled, 0)) return true;
        const BVFlowline* flowline = icon->GetFlowline();
        icon = flowline ? flowline->GetOwnerCommand() : nullptr;
    }
    return false;
}

// --- Flags and texts ---------------------------------------------------------------------

BVPoint BVCommand::GetAnnotationSize(bool raw) const {
    BVPoint size = m_annotationSize;
    if (!raw) {
        // A component of 0 stays 0, since that means no limit, while 1 to 31 become 32. The stored
        // size is untouched, so raw access still sees the real value.
        if (size.x > 0 && size.x < 32) size.x = 32;
        if (size.y > 0 && size.y < 32) size.y = 32;
    }
    return size;
}

bool BVCommand::IsAnnotationShown() const {
    return GetModelOptions().GetShowAnnotation() != 0 && m_annotationShown;
}

// Part 0 is the icon itself. Breakpoint, highlight and bookmark belong to that part alone, while
// the other flags answer alike for every part. A number not handled here, such as kFlagHidden,
// reads as false.
bool BVCommand::GetFlag(int number, int part) const {
    switch (number) {
        case kFlagBreakpoint:
            return part == 0 && m_breakpoint;
        case kFlagFocused:
            // An icon with branches does not report focus on part 0, only on its other parts.
            return part == 0 ? m_focused && GetBranchCount() == 0 : m_focused;
        case kFlagHighlighted:
            return part == 0 && m_highlighted;
        case kFlagSelected:
            return m_selected;
        case kFlagDisabled:
            return m_disabled;
        case kFlagBookmark:
            return part == 0 && m_bookmark;
        case kFlagAnnotationShown:
            return m_annotationShown;
        case kFlagCustomCode:
            return m_customCodeOn;
        case kFlagModified:
            return m_modified;
        default:
            return false;
    }
}

// The target is told the marker, not the icon id, so markers have to be assigned beforehand. An
// icon outside a macro, or in a macro without a document, tells nobody.
void BVCommand::TellTargetBreakpoint(bool value, int part) {
    BVFlowline* macro = GetTopFlowline();
    if (BVProject* document = macro ? macro->GetDocument() : nullptr)
        document->SetTargetBreakpoint(GetMarker(part), value);
}

void BVCommand::SetFlag(int number, bool value, int part) {
    switch (number) {
        case kFlagBreakpoint:
            m_breakpoint = value;
            // Counts even when the value stays the same, so a changed count means only that
            // breakpoints may differ.
            NoteBreakpointChange();
            TellTargetBreakpoint(value, part);
            break;
        case kFlagFocused:
            m_focused = value;
            break;
        case kFlagHighlighted:
            m_highlighted = value;
            break;
        case kFlagSelected:
            m_selected = value;
            break;
        case kFlagDisabled:
            m_disabled = value;
            break;
        case kFlagBookmark:
            m_bookmark = value;
            break;
        case kFlagAnnotationShown:
            // Has to run before the flag is stored, because it acts only on the step from hidden
            // to shown. A size of {1, 1} is then replaced by the configured limit; any other size
            // is kept.
            if (value && !m_annotationShown && m_annotationSize == BVPoint{1, 1}) m_annotationSize = AnnotationLimit();
            m_annotationShown = value;
            break;
        case kFlagCustomCode:
            m_customCodeOn = value;
            break;
        case kFlagModified:
            m_modified = value;
            break;
        default:
            break;
    }
}

// Marks the icon modified even if the text is the same. Code that sets a description without
// meaning an edit, as the constructor and loading do, must clear the flag afterwards.
void BVCommand::SetDescription(const std::wstring& text) {
    // Most descriptions are a default text or a macro's name, shared by many icons.
    if (const std::wstring* lasting = LastingText(text))
        m_description.Share(*lasting);
    else
        m_description = text;
    SetFlag(kFlagModified, true, 0);
}

void BVCommand::SetBreakpoint(bool value, int part) {
    SetFlag(kFlagBreakpoint, value, part);
}

void BVCommand::ClearBreakpoints() {
    m_breakpoint = false;
    NoteBreakpointChange();
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (BVFlowline* b = GetBranch(i)) b->ClearBreakpoints();
    }
}

void BVCommand::SetCustomCode(bool on) {
    // The generated text is taken as the starting point only on the step from off to on, so
    // calling this again while on keeps the user's edits. Switching off leaves the text stored,
    // but the next switch on overwrites it.
    if (on && !m_customCodeOn) m_customCode = GetDetailsText(false, nullptr);
    m_customCodeOn = on;
}

// Mode -1 means the icon's own mode, 1 the details, 2 the comment, and any other value the icon
// text. Customised code takes the place of the details and the icon text, but not of the comment.
std::wstring BVCommand::GetAnnotationText(int mode) const {
    if (mode == -1) mode = m_annotationMode;
    if (mode == 1) return m_customCodeOn ? m_customCode.str() : GetDetailsText(false, nullptr);
    if (mode == 2) return m_comment.empty() ? ModelText(kTextNoComment) : m_comment.str();
    return m_customCodeOn ? m_customCode.str() : GetIconText();
}

void BVCommand::OnChanged(BVProject* document) {
    if (!document) return;
    document->SetProgramModified(true, false);
    document->SaveUndoStep();
    document->RefreshViewsOf(GetFlowline());
}

// Adds the description first and the comment second. SetSearchTexts relies on this order, as the
// records are matched by position alone.
bool BVCommand::GetSearchTexts(ValidatorList& list) {
    ValidatorData description(this);
    description.ownerValue1 = 1;
    description.text = m_description;
    list.Add(description);
    ValidatorData comment(this);
    comment.ownerValue1 = 1;
    comment.text = m_comment;
    list.Add(comment);
    return true;
}

bool BVCommand::SetSearchTexts(ValidatorList& list) {
    // The texts below are assigned directly, not through SetDescription, so the flag has to be set
    // here.
    if (list.HasPendingChecks(true)) SetFlag(kFlagModified, true, 0);
    ValidatorData record;
    // GetNext stands first in the condition so that the list moves on even when this record was
    // not requested; otherwise the comment would receive the description's record.
    if (list.GetNext(record) && record.checkRequested) m_description = record.text;
    if (list.GetNext(record) && record.checkRequested) m_comment = record.text;
    return true;
}

// --- Branch walks ---------------------------------------------------------------------------

BVCommand* BVCommand::FindLabel(int number) {
    // The icon does not test itself here, so a kind that is a label has to answer for itself. The
    // first match in branch order wins.
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (BVFlowline* b = GetBranch(i)) {
            if (BVCommand* found = b->FindLabel(number)) return found;
        }
    }
    return nullptr;
}

int BVCommand::FindExpressionError(BVCommand*& icon, std::wstring& text) {
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (BVFlowline* b = GetBranch(i)) {
            // Any nonzero code ends the search, which leaves icon and text as the failing branch
            // set them.
            if (const int code = b->FindExpressionError(icon, text); code != 0) return code;
        }
    }
    return 0;
}

void BVCommand::CountLabels(int (&counts)[26]) {
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (BVFlowline* b = GetBranch(i)) b->CountLabels(counts);
    }
}

bool BVCommand::HasGotoTo(const std::wstring& label) {
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (BVFlowline* b = GetBranch(i); b && b->HasGotoTo(label)) return true;
    }
    return false;
}

int BVCommand::CountIcons() const {
    // Starts at 1 for the icon itself, so branches reporting 2 and 3 icons give 6.
    int n = 1;
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (const BVFlowline* b = GetBranch(i)) n += b->CountIcons();
    }
    return n;
}

void BVCommand::SetMarker(int number) {
    m_marker = number;
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (BVFlowline* b = GetBranch(i)) b->AssignMarkers();
    }
}

void BVCommand::CollectBreakpoints(std::vector<int>& markers) {
    // The icon's own marker goes in before those of its branches, so the list follows tree order.
    if (m_breakpoint) markers.push_back(m_marker);
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (BVFlowline* b = GetBranch(i)) b->CollectBreakpoints(markers);
    }
}

BVCommand* BVCommand::FindByMarker(int number) {
    // A marker is -1 until it is assigned, so a search for -1 would hit the first unnumbered icon.
    if (m_marker == number) return this;
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (BVFlowline* b = GetBranch(i)) {
            if (BVCommand* found = b->FindByMarker(number)) return found;
        }
    }
    return nullptr;
}

// --- Editing -----------------------------------------------------------------------------------

BVCommand::CCodeEdit BVCommand::EditInCCodeDialog(BVProject* document, bool customisation, std::wstring& code) {
    BVIconDialogs* dialogs = GetIconDialogs();
    if (!dialogs) return CCodeEdit::cancelled;
    BVIconDialogs::CCodeFields fields;
    fields.description = m_description;
    fields.comment = m_comment;
    fields.code = ToCrLf(code);
    fields.customisation = customisation;
    const bool ok = dialogs->EditCCode(document, *this, fields);
    // Tested before ok, so a removal counts whatever the dialog returned. The edited description
    // and comment are then dropped.
    if (customisation && fields.removedCustomisation) return CCodeEdit::removed;
    if (!ok) return CCodeEdit::cancelled;
    SetDescription(fields.description);
    m_comment = fields.comment;
    code = FromCrLf(fields.code);
    return CCodeEdit::ok;
}

bool BVCommand::EditCustomCode(BVProject* document, BVPoint) {
    std::wstring code = m_customCode;
    switch (EditInCCodeDialog(document, true, code)) {
        case CCodeEdit::removed:
            SetCustomCode(false);
            // True although no code was taken over, so that Edit marks the icon modified.
            return true;
        case CCodeEdit::ok:
            m_customCode = code;
            return true;
        default:
            return false;
    }
}

bool BVCommand::Edit(BVProject* document, BVPoint point) {
    const bool result = m_customCodeOn ? EditCustomCode(document, point) : EditProperties(document, false, point);
    if (result) SetFlag(kFlagModified, true, 0);
    return result;
}

// --- C code --------------------------------------------------------------------------------------

void BVCommand::AppendComment(std::wstring& text, const std::wstring& line, bool force) {
    if (!force && GetModelOptions().GetShowIconComments() == 0) return;
    text += line;
}

std::wstring BVCommand::GetCode(int, const std::wstring&) const {
    return m_customCodeOn ? m_customCode.str() : std::wstring();
}

// The depth is only recorded with the span and adds no tabs, so the code must arrive already
// indented.
void BVCommand::WriteCodeSpan(CodeBuffer& out, const std::wstring& code, int kind, int depth) {
    out.BeginSpan(this, 0, kind, depth, 0);
    out.Append(MakeAnsiSafe(code));
    out.EndSpan();
    out.Append(L"\n");
}

// --- Archive ---------------------------------------------------------------------------------------

void BVCommand::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        ar << m_description;
        ar << static_cast<LONG>(m_marker);
        ar << m_breakpoint << m_bookmark << m_customCodeOn;
        ar << m_customCode;
        ar << static_cast<LONG>(m_reserved);
        ar << m_comment;
        ar << m_annotationShown;
        ar << static_cast<LONG>(m_annotationMode);
        ar << static_cast<LONG>(m_annotationPos.x) << static_cast<LONG>(m_annotationPos.y);
        ar << static_cast<LONG>(m_annotationSize.x) << static_cast<LONG>(m_annotationSize.y);
        ar << m_disabled;
        // With the switch on, the flag is written and stays set. With it off, storing counts as
        // the point from which changes are tracked, and the flag is cleared.
        if (plat::ModifiedFlagsSwitch())
            ar << m_modified;
        else
            m_modified = false;
        return;
    }
    // Each test admits the fields that its version added, and older files keep the constructor's
    // values for the rest. A version 33 file, for example, gives the marker, breakpoint, bookmark
    // and customised code, but no comment, annotation or disabled state. Storing has no such
    // tests, so a new field needs its own version test here.
    const int v = plat::DocumentVersion();
    SetDescription(ar.ReadString());
    LONG n = 0;
    if (v > 24) {
        ar >> n;
        m_marker = n;
    }
    if (v > 31) {
        ar >> m_breakpoint >> m_bookmark >> m_customCodeOn;
        m_customCode = ar.ReadString();
        // Must be read even though nothing here uses it, to keep the later fields aligned; storing
        // writes it back unchanged.
        ar >> n;
        m_reserved = n;
        if (v > 34) m_comment = ar.ReadString();
        if (v > 35) {
            ar >> m_annotationShown;
            ar >> n;
            m_annotationMode = n;
            // Both pairs must be complete.
            ar.EnsureAvailable(8);
            LONG x = 0, y = 0;
            ar >> x >> y;
            // Editing keeps them within a few icon widths; a damaged file must not give a box
            // the view cannot lay out or paint.
            auto bounded = [](LONG v, LONG low) { return std::clamp<LONG>(v, low, kAnnotationGeometryLimit); };
            m_annotationPos = {bounded(x, -kAnnotationGeometryLimit), bounded(y, -kAnnotationGeometryLimit)};
            ar.EnsureAvailable(8);
            ar >> x >> y;
            // A size cannot be negative, unlike an offset: -5 becomes 0 and 20000 becomes 16384.
            m_annotationSize = {bounded(x, 0), bounded(y, 0)};
        }
    }
    // Undoes the flag set by SetDescription above, and has to come before a stored flag is read.
    m_modified = false;
    if (v >= 41) {
        ar >> m_disabled;
        if (plat::ModifiedFlagsSwitch()) ar >> m_modified;
    }
}

BVCommand* ReadCommand(plat::Archive& ar) {
    return ar.ReadObject<BVCommand>();
}

// --- Helpers -----------------------------------------------------------------------------------------

std::wstring MakeTabs(int n) {
    // The test also keeps a negative count from turning into a huge size_t.
    return n > 0 ? std::wstring(static_cast<size_t>(n), L'\t') : std::wstring();
}

// Takes a line together with all the line feeds after it, so blank lines get no tabs. With n = 1,
// "a\n\nb" becomes "\ta\n\n\tb", and no line feed is added at the end.
void IndentCodeText(std::wstring& text, int n) {
    const std::wstring tabs = MakeTabs(n);
    std::wstring result;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos) end = text.size();
        size_t breaks = end;
        while (breaks < text.size() && text[breaks] == L'\n') ++breaks;
        result += tabs;
        result.append(text, pos, breaks - pos);
        pos = breaks;
    }
    text = std::move(result);
}

// Unlike IndentCodeText, this also indents blank lines and ends the last line. With one tab,
// "a\n\nb" becomes "\ta\n\t\n\tb\n". An empty text stays empty.
void IndentCodeLines(std::wstring& text, int tabs) {
    const std::wstring prefix = MakeTabs(tabs);
    std::wstring out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        std::erase(line, L'\r');
        out += prefix + line + L"\n";
        start = end + 1;
    }
    text = std::move(out);
}

std::wstring IndentedCode(const std::wstring& text, int n) {
    std::wstring out = text;
    IndentCodeText(out, n);
    return out;
}

std::wstring ToCrLf(const std::wstring& text) {
    // Existing "\r\n" pairs are reduced first; otherwise they would come out as "\r\r\n".
    std::wstring out = FromCrLf(text);
    plat::Replace(out, L"\n", L"\r\n");
    return out;
}

std::wstring FromCrLf(const std::wstring& text) {
    std::wstring out = text;
    // Only whole pairs are replaced, so a lone carriage return stays in the text.
    plat::Replace(out, L"\r\n", L"\n");
    return out;
}

std::wstring MakeAnsiSafe(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out) {
        if (static_cast<std::uint32_t>(c) > 255) c = L'?';
    }
    return out;
}

void SetLayoutStamp(BVCommand* icon, std::uint32_t stamp) {
    if (!icon) return;
    for (int i = 0; i < 4; ++i) icon->GetViewRecord(i).layoutStamp = stamp;
}

bool CommandHasBreakpoint(const BVCommand* icon, int part) {
    // An empty hit record is passed so that overrides of HasBreakpoint get a valid pointer instead
    // of null.
    BVHitInfo hit;
    return icon && icon->HasBreakpoint(part, &hit);
}

// --- Branch-walking defaults ----------------------------------------------------------------

void BVCommand::ListBranches(std::vector<BVCommand*>* list, std::wstring* text, int indent, int) {
    // Without a list the base does nothing, so a kind that can list its branches as text has to
    // override this.
    if (!list) return;
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (BVFlowline* b = GetBranch(i)) b->ListSelected(list, text, indent);
    }
}

void BVCommand::NumberLoopCounters(int& next) {
    for (int i = 0; i < GetBranchCount(); ++i) {
        // The same counter runs on through all branches, so a later branch continues where the
        // earlier one stopped.
        if (BVFlowline* b = GetBranch(i)) b->NumberLoopCounters(next);
    }
}

void BVCommand::DeclareLoopCounters(std::wstring& text) {
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (BVFlowline* b = GetBranch(i)) b->DeclareLoopCounters(text);
    }
}

void BVCommand::WriteInterruptHandler(std::wstring& text) {
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (BVFlowline* b = GetBranch(i)) b->WriteInterruptHandlers(text);
    }
}

bool BVCommand::CheckTarget(BVPICDevice* chip, BVCommand*& icon) {
    for (int i = 0; i < GetBranchCount(); ++i) {
        // Stops at the first branch that does not fit, leaving icon as that branch set it. When
        // all fit, icon is not set here.
        if (BVFlowline* b = GetBranch(i); b && !b->CheckTarget(chip, icon)) return false;
    }
    return true;
}

void BVCommand::AdaptToTarget(BVPICDevice* chip) {
    for (int i = 0; i < GetBranchCount(); ++i) {
        if (BVFlowline* b = GetBranch(i)) b->AdaptToTarget(chip);
    }
}
