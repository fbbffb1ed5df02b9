/*
 * Implements an ordered list of icons that serves both as a macro, with a header of parameters,
 * locals and return value, and as a branch hanging under an icon. Flowlines and icons alternate in
 * one tree of links, and the flowline at the top keeps the id map for the icons of its whole tree,
 * so links and map have to change together. Variable slots come into being on the first edit;
 * until then readers share one unused set. Loading takes the header fields in stored order, as the
 * document version allows, and then the icons; copying icons runs through the same archive code.
 * Many other operations ask the icons one after another and combine or return their answers.
 */
#include "model/BVFlowline.h"

#include <algorithm>
#include <optional>

#include "model/BVCCodeCmd.h"
#include "model/BVCalculationCmd.h"
#include "model/BVCommand.h"
#include "model/BVConPtCmd.h"
#include "model/BVDecisionCmd.h"
#include "model/BVDelayCmd.h"
#include "model/BVIconRuns.h"
#include "model/BVInterruptCmd.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVOperand.h"
#include "model/BVPanelCmd.h"
#include "model/BVPortCmds.h"
#include "model/BVProject.h"
#include "model/BVStartStopCmd.h"
#include "model/BVSwitchCmd.h"
#include "model/BVTreeWalk.h"
#include "model/Calculation.h"
#include "model/CodeBuffer.h"
#include "model/StringCalculation.h"
#include "model/VarManager.h"
#include "model/VarValue.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

QV_IMPLEMENT_SERIAL(BVFlowline, plat::Object, 1)

namespace {

constexpr std::uint32_t kTextNoFreeLabel = 171;
constexpr std::uint32_t kTextPrivate = 596;
// Written twice after the name by Serialize and SerializeBranch. The two LONGs are the 8 bytes
// that loading skips with ReadBytes(8), so the type and the number of writes must stay in step
// with that.
constexpr LONG kReservedPair = 600;

// Shown in place of a hidden macro body.
class BVPrivateCmd : public BVCommand {
public:
    std::wstring GetIconText() const override { return L"< " + ModelText(kTextPrivate) + L" >"; }
    bool IsSelectable() const override { return false; }
    bool IsFocusable() const override { return false; }
    std::wstring GetDescription() const override { return ModelText(kTextPrivate); }
    // Puts the notice, not the hidden icons, into the output. The span ties the text to this icon;
    // the closing newline stands outside it. GetCode ignores its depth argument, so the
    // indentation comes from IndentedCode alone.
    void WriteCode(BVPICDevice*, CodeBuffer& out, BVFlowline*, int depth) override {
        out.BeginSpan(this, 0, 0, depth, 0);
        out.Append(IndentedCode(MakeAnsiSafe(GetCode(depth, {})), depth));
        out.EndSpan();
        out.Append(L"\n");
    }
    std::wstring GetTypeName() const override { return L"BVPrivateCmd"; }
    std::wstring GetCode(int, const std::wstring&) const override {
        return L"// -----\n// ----- " + ModelText(kTextPrivate) + L"\n// -----\n";
    }
};

// The type is not looked at: a slot with a type but no name, macro, key or array still counts as
// unused. ReadSlots and Rename ask this so that an empty name is never joined to a macro name.
bool IsUnusedSlot(const Variable& slot) {
    return slot.GetName().empty() && slot.GetMacro().empty() && !slot.IsArray() && slot.GetQualifiedName().empty() &&
           slot.GetKey().empty();
}

// Whether a goto icon lies in the flowline or its icons' branches (as HasGotoTo walks them).
bool HasGotoIcon(const BVFlowline& flowline) {
    for (BVCommand* icon : flowline.Commands()) {
        if (icon->GetKind() == kKindGoto) return true;
        for (int i = 0; i < icon->GetBranchCount(); ++i) {
            if (BVFlowline* b = icon->GetBranch(i); b && HasGotoIcon(*b)) return true;
        }
    }
    return false;
}

// The stored record of a parameter or local slot never used (as a new flowline's slots
// are): most flowlines write all of theirs in this form.
const std::vector<BYTE>& UnusedSlotRecord() {
    // Built once by storing a fresh VAR_NONE variable, so the bytes follow whatever
    // Variable::Serialize writes. ReadSlots compares the file with them and Serialize writes them
    // as they are, so they must equal what a slot made by Slots() would store.
    static const std::vector<BYTE> record = [] {
        plat::MemFile file(256);
        Variable slot;
        slot.SetType(VAR_NONE);
        {
            plat::Archive ar(file, plat::Archive::store);
            slot.Serialize(ar);
            // Closed, and then destroyed with the block, before Data() is called, so that the
            // record is complete when it is taken.
            ar.Close();
        }
        return file.Data();
    }();
    return record;
}

// Applies the function to the icon itself and then, depth first, to the icons in its branches. The
// callback is a plain function pointer and can capture nothing, so the flowline holding the map is
// passed along as top. It must not change the links, since Commands() is being walked.
void Visit(BVCommand* icon, void (*apply)(BVFlowline&, BVCommand*), BVFlowline& top) {
    apply(top, icon);
    for (int i = 0; i < icon->GetBranchCount(); ++i) {
        if (BVFlowline* b = icon->GetBranch(i)) {
            for (BVCommand* c : b->Commands()) Visit(c, apply, top);
        }
    }
}

}  // namespace

const std::vector<const plat::RuntimeClass*>& ModelClassList() {
    // Naming each class here keeps it in every program that reads flowlines, although the
    // archive creates the icons by class name only.
    static const std::vector<const plat::RuntimeClass*> classes = {
        QV_RUNTIME_CLASS(BVFlowline),       QV_RUNTIME_CLASS(BVCommand),         QV_RUNTIME_CLASS(BVStartStopCmd),
        QV_RUNTIME_CLASS(BVCalculationCmd), QV_RUNTIME_CLASS(BVStringCalcCmd),   QV_RUNTIME_CLASS(BVCCodeCmd),
        QV_RUNTIME_CLASS(BVCommentCmd),     QV_RUNTIME_CLASS(BVConPtCmd),        QV_RUNTIME_CLASS(BVPanelCmd),
        QV_RUNTIME_CLASS(Calculation),      QV_RUNTIME_CLASS(StringCalculation), QV_RUNTIME_CLASS(BVOperand),
        QV_RUNTIME_CLASS(Variable),         QV_RUNTIME_CLASS(BVDecisionCmd),     QV_RUNTIME_CLASS(BVLoopCmd),
        QV_RUNTIME_CLASS(BVSwitchCmd),      QV_RUNTIME_CLASS(BVDelayCmd),        QV_RUNTIME_CLASS(BVInputCmd),
        QV_RUNTIME_CLASS(BVOutputCmd),      QV_RUNTIME_CLASS(BVInterruptCmd),    QV_RUNTIME_CLASS(BVMacroCallCmd),
    };
    return classes;
}

// One name shared by the whole program: Serialize sets it just before the icons are read and does
// not clear it afterwards, so it keeps the name of the macro loaded last.
std::wstring& LoadingMacroName() {
    static std::wstring name;
    return name;
}

// --- Construction --------------------------------------------------------------------

BVFlowline::BVFlowline() : BVTreeNode(Kind::Flowline), m_id(NextIconId()) {
    // Runs once, when the first flowline is made. The call is what ties ModelClassList, and the
    // classes it names, to a program that makes flowlines.
    static const bool classesKept = !ModelClassList().empty();
    (void)classesKept;
}

// Made on first use with type VAR_NONE, which stands for no return value. CopyHeader may drop the
// object again, so the reference should not be kept across it.
Variable& BVFlowline::ReturnValue() {
    if (!m_returnValue) {
        m_returnValue = std::make_unique<Variable>();
        m_returnValue->SetName(L"Return");
        m_returnValue->SetType(VAR_NONE);
    }
    return *m_returnValue;
}

// The loop ends only because a deleted child takes its own link out of the list, as this
// destructor does in its last line; firstChild then moves on to the next one. The map is released
// before the icons go, and only by a flowline without an owner, as a branch leaves the macro's map
// to the macro.
BVFlowline::~BVFlowline() {
    m_iconRuns.reset();
    m_visibleSubstitute.reset();
    // A macro going as a whole: its icons need not leave the id map one by one.
    if (!GetOwnerCommand()) m_idMap.Release();
    while (link.firstChild) delete link.firstChild->owner;
    link.Unlink();
}

BVIconRuns& BVFlowline::GetIconRuns() {
    if (!m_iconRuns) m_iconRuns = std::make_unique<BVIconRuns>();
    return *m_iconRuns;
}

// Links the icon in front of the others by hand, so the icon pushed last comes first. Callers
// therefore push the end icon and then the start icon: false followed by true gives start, end. In
// an empty list the new link must become lastChild as well.
void BVFlowline::PushFrontStartStop(bool isStart, bool hidden, const std::wstring& description) {
    auto* icon = new BVStartStopCmd();
    icon->SetStart(isStart);
    icon->SetHidden(hidden);
    icon->SetDescription(description);
    BVTreeLink& l = icon->link;
    l.parent = &link;
    l.prev = nullptr;
    l.next = link.firstChild;
    if (link.firstChild)
        link.firstChild->prev = &l;
    else
        link.lastChild = &l;
    link.firstChild = &l;
    // A branch made before it hangs under its icon keeps no map: the icon enters them
    // with the rest of its branches when it is placed.
    if (!hidden || GetOwnerCommand()) EnterInMap(icon);
}

// Works through a temporary flowline that has a name and no icons, which leads InitFrom to make
// the visible start and end icons.
void BVFlowline::InitEmpty(const std::wstring& name) {
    BVFlowline header;
    header.m_name = name;
    InitFrom(header);
}

// Nothing here removes icons already present, so it is meant for a flowline that has none yet. The
// header comes first because both the copied and the new icons are given m_name.
void BVFlowline::InitFrom(const BVFlowline& other) {
    CopyHeader(other);
    if (other.GetFirstCommand()) {
        CopyCommands(other);
        return;
    }
    PushFrontStartStop(false, false, m_name);
    PushFrontStartStop(true, false, m_name);
}

// The pair is hidden here but still there, so a branch has the same shape as a macro and
// HasInnerIcons can count both alike.
void BVFlowline::InitBranch(const std::wstring& name) {
    m_name = name;
    PushFrontStartStop(false, true, name);
    PushFrontStartStop(true, true, name);
}

BVFlowline::Slots::Slots() {
    for (Variable& v : params) v.SetType(VAR_NONE);
    for (Variable& v : locals) v.SetType(VAR_NONE);
}

BVFlowline::Slots& BVFlowline::EditSlots() {
    if (!m_slots) m_slots = std::make_unique<Slots>();
    return *m_slots;
}

// The fallback object serves every flowline without slots, so a write through it would show up in
// all of them; changes go through EditSlots. That call makes a separate set, so a reference
// obtained before it may still point at the shared one.
const BVFlowline::Slots& BVFlowline::ReadSlotsView() const {
    static Slots unused;  // only ever read
    return m_slots ? *m_slots : unused;
}

// Joins the slot's own name to m_name, so m_name must already hold the new macro name when this is
// called.
void BVFlowline::RequalifySlots() {
    // Unused slots keep no name to qualify.
    if (!m_slots) return;
    for (Variable& v : m_slots->params) v.SetName(QualifyVarName(v.GetName(true), m_name));
    for (Variable& v : m_slots->locals) v.SetName(QualifyVarName(v.GetName(true), m_name));
}

// Takes over name, description, return value, counts and slots. The number, the locked and
// hidden-body flags, the document and the icons of this flowline stay as they are.
void BVFlowline::CopyHeader(const BVFlowline& other) {
    m_name = other.m_name;
    m_description = other.m_description;
    if (other.m_returnValue) {
        ReturnValue().CopyFrom(*other.m_returnValue);
        m_returnValue->SetName(L"Return");
    } else {
        m_returnValue.reset();
    }
    m_paramCount = other.m_paramCount;
    m_localCount = other.m_localCount;
    // Skipped when neither side has slots. When only this side has them, the shared unused slots
    // are copied over them, so that no old parameter or local survives.
    if (other.m_slots || m_slots) {
        Slots& mine = EditSlots();
        const Slots& theirs = other.ReadSlotsView();
        for (int i = 0; i < kMaxParams; ++i)
            mine.params[static_cast<size_t>(i)].CopyFrom(theirs.params[static_cast<size_t>(i)]);
        for (int i = 0; i < kMaxLocals; ++i)
            mine.locals[static_cast<size_t>(i)].CopyFrom(theirs.locals[static_cast<size_t>(i)]);
    }
    RequalifySlots();
}

// Stores the icons into memory and loads them back, so that each icon class copies itself,
// branches included, by its own archive code. The position is set back to the start in between,
// because storing leaves it behind the last icon.
void BVFlowline::CopyCommands(const BVFlowline& other) {
    plat::MemFile file(1024);
    {
        plat::Archive out(file, plat::Archive::store);
        const_cast<BVFlowline&>(other).SerializeCommands(out);
        out.Close();
    }
    file.Seek(0, plat::File::begin);
    BVFlowline copies;
    {
        plat::Archive in(file, plat::Archive::load);
        copies.SerializeCommands(in);
    }
    // GetCommands returns a list of its own, so icons can be taken out during the loop. Each
    // leaves the temporary flowline, and with it that flowline's id map, before it enters this
    // one; an icon left behind would be deleted with the temporary.
    for (BVCommand* icon : copies.GetCommands()) {
        copies.RemoveCommand(icon);
        icon->SetMacroName(m_name);
        AppendCommand(icon);
    }
}

// The old name is a parameter because m_name is overwritten at once. For each used slot the
// references in the icons are changed from the old qualified name to the new one, and then the
// slot itself. Calls of this macro are not touched here; RenameMacroCalls changes them in the
// flowline it is called on.
void BVFlowline::Rename(const std::wstring& newName, const std::wstring& oldName) {
    m_name = newName;
    auto requalify = [&](Variable& slot) {
        // An unused slot has no name to refer to, and renaming would leave it as it is.
        if (IsUnusedSlot(slot)) return;
        const std::wstring before = QualifyVarName(slot.GetName(true), oldName);
        const std::wstring after = QualifyVarName(slot.GetName(true), m_name);
        if (before != after) RenameReference(before, after, 2);
        slot.SetName(after);
    };
    if (m_slots) {
        for (Variable& v : m_slots->params) requalify(v);
        for (Variable& v : m_slots->locals) requalify(v);
    }
    for (BVCommand* icon : Commands()) icon->SetMacroName(newName);
}

// --- Icons -------------------------------------------------------------------------------

BVCommand* BVFlowline::GetFirstCommand() const {
    return link.firstChild ? AsCommand(link.firstChild->owner) : nullptr;
}

BVCommand* BVFlowline::GetLastCommand() const {
    return link.lastChild ? AsCommand(link.lastChild->owner) : nullptr;
}

std::vector<BVCommand*> BVFlowline::GetCommands() const {
    std::vector<BVCommand*> icons;
    for (const BVTreeLink* c = link.firstChild; c; c = c->next) {
        if (auto* icon = AsCommand(c->owner)) icons.push_back(icon);
    }
    return icons;
}

// Also moves an icon: it first leaves the flowline it is in, or it would be linked twice and stay
// in the old macro's map. That happens before the link of the icon after which it goes is used, so
// the two must not be the same icon.
void BVFlowline::InsertCommand(BVCommand* icon, BVCommand* after) {
    if (!icon) return;
    if (icon->GetFlowline()) icon->GetFlowline()->RemoveCommand(icon);
    icon->link.InsertAfter(&link, after ? &after->link : nullptr);
    EnterInMap(icon);
}

// Unlinks without deleting, so the caller has to place or delete the icon, which keeps its
// branches. An icon of another flowline, even of a branch below this one, is left alone.
void BVFlowline::RemoveCommand(BVCommand* icon) {
    if (!icon || icon->GetFlowline() != this) return;
    LeaveMap(icon);
    icon->link.Unlink();
}

void BVFlowline::EnterInMap(BVCommand* icon) {
    // A branch of an icon not in a flowline keeps no map: the icon enters the whole of its
    // branches when it is placed (as it does while a file is read).
    BVFlowline& top = *GetTopFlowline();
    if (top.GetOwnerCommand()) return;
    Visit(
        icon, [](BVFlowline& macro, BVCommand* c) { macro.m_idMap.Set(c->GetId(), c); }, top);
}

// Erases the icon and all icons in its branches. Like EnterInMap it does nothing in a loose
// branch, where nothing was entered.
void BVFlowline::LeaveMap(BVCommand* icon) {
    BVFlowline& top = *GetTopFlowline();
    if (top.GetOwnerCommand()) return;
    Visit(
        icon, [](BVFlowline& macro, BVCommand* c) { macro.m_idMap.Erase(c->GetId()); }, top);
}

// The start and end icons account for two: a list of 2 gives false, a list of 3 gives true.
bool BVFlowline::HasInnerIcons() const {
    int n = 0;
    for (const BVTreeLink* c = link.firstChild; c; c = c->next) ++n;
    return n > 2;
}

BVCommand* BVFlowline::GetOwnerCommand() const {
    return link.parent ? AsCommand(link.parent->owner) : nullptr;
}

// Climbs from flowline to owner icon to the flowline around it. An owner that is not placed in a
// flowline ends the climb, so the result can still have an owner; EnterInMap and LeaveMap test for
// that to tell a macro from a loose branch.
BVFlowline* BVFlowline::GetTopFlowline() {
    BVFlowline* flowline = this;
    for (;;) {
        BVCommand* owner = flowline->GetOwnerCommand();
        BVFlowline* up = owner ? owner->GetFlowline() : nullptr;
        if (!up) return flowline;
        flowline = up;
    }
}

bool BVFlowline::Encloses(const BVCommand* icon) const {
    return IsCommandInFlowline(this, icon);
}

// Erases the entry only if the id leads to this very icon, so another icon entered under the same
// id keeps its place.
void BVFlowline::UnmapCommand(const BVCommand* icon) {
    if (LookupCommand(icon->GetId()) == icon) m_idMap.Erase(icon->GetId());
}

// Looks only in this flowline's own map. Icons are entered in the map of the top flowline, so that
// is the one to ask.
BVCommand* BVFlowline::LookupCommand(std::uint32_t id) const {
    return m_idMap.Find(id);
}

// Only the top flowline's document pointer counts; a branch reaches it by the same climb as
// GetTopFlowline.
BVProject* BVFlowline::GetDocument() const {
    const BVFlowline* flowline = this;
    while (BVCommand* owner = flowline->GetOwnerCommand()) {
        BVFlowline* up = owner->GetFlowline();
        if (!up) break;
        flowline = up;
    }
    return flowline->m_document;
}

// --- Header -----------------------------------------------------------------------------------

void BVFlowline::SetParamCount(int n) {
    // Clamped, not refused: -1 becomes 0 and too large a count becomes kMaxParams. Loops elsewhere
    // index the slots up to this count without a check of their own.
    m_paramCount = std::clamp(n, 0, kMaxParams);
}

void BVFlowline::SetLocalCount(int n) {
    m_localCount = std::clamp(n, 0, kMaxLocals);
}

// Makes the slots if there are none, even when the caller only wants to read. The index is checked
// against the capacity and not the count in use, so slots beyond the count can be reached; outside
// the capacity the result is null.
Variable* BVFlowline::GetParam(int index) {
    return index >= 0 && index < kMaxParams ? &EditSlots().params[static_cast<size_t>(index)] : nullptr;
}

Variable* BVFlowline::GetLocal(int index) {
    return index >= 0 && index < kMaxLocals ? &EditSlots().locals[static_cast<size_t>(index)] : nullptr;
}

// Enters the locals, the parameters and, unless its type is VAR_NONE, the return variable under
// the macro's name. With reuseExisting a name already in the set gains a reference in place of a
// second copy. An unnamed macro goes in as <new>, and UnregisterVariables must use the same text
// to find its entries.
void BVFlowline::RegisterVariables(VarManager& set, bool reuseExisting) {
    const std::wstring macro = m_name.empty() ? L"<new>" : m_name;
    auto enter = [&](Variable& v) {
        if (reuseExisting && set.FindVariable(QualifyVarName(v.GetName(true), macro)))
            set.AddRef(v.GetName(true), macro);
        else
            set.AddLocalCopy(v, macro);
    };
    for (int i = 0; i < m_localCount; ++i) enter(EditSlots().locals[static_cast<size_t>(i)]);
    for (int i = 0; i < m_paramCount; ++i) enter(EditSlots().params[static_cast<size_t>(i)]);
    if (GetReturnType() != VAR_NONE) {
        if (reuseExisting && set.FindVariable(QualifyReturnName(macro)))
            set.AddRefReturn(macro);
        else
            set.AddReturnVariable(GetReturnType(), macro);
    }
}

// Collects the members first and releases them afterwards, so that a change of the set by Release
// cannot upset the walk by index. The macro name is compared without regard to case.
void BVFlowline::UnregisterVariables(VarManager& set) {
    const std::wstring macro = m_name.empty() ? L"<new>" : m_name;
    std::vector<Variable*> members;
    for (size_t i = 0; i < set.GetCount(); ++i) {
        if (plat::EqualsNoCase(set.GetAt(i)->GetMacro(), macro)) members.push_back(set.GetAt(i));
    }
    for (Variable* v : members) set.Release(v, false);
}

// --- Archive ----------------------------------------------------------------------------------

void BVFlowline::ReadSlots(plat::Archive& ar, bool locals, std::int32_t& count, int limit, int version) {
    LONG inUse = 0, stored = 0;
    ar >> inUse >> stored;
    // A count outside the slots would index past them; surplus stored slots are read and
    // dropped so that the fields after them stay in place.
    if (inUse < 0 || inUse > limit || stored < 0)
        throw plat::ArchiveException(plat::ArchiveException::genericException);
    count = inUse;
    // In a file of this version, a record of an unused slot that has not been made yet (or
    // is dropped) is read past: reading it would leave the slot as it is made.
    const std::vector<BYTE>& unused = UnusedSlotRecord();
    const bool skipUnused = version == plat::kCurrentDocumentVersion;
    for (LONG i = 0; i < stored; ++i) {
        // A record is skipped only where the result is the same as not reading it. If two unused
        // records come first and then a used one, the two are skipped, the third makes the slots,
        // and from there on records below the limit are read in full. Slots made by the parameters
        // have the same effect on the locals.
        if (skipUnused && (i >= limit || !m_slots) && ar.SkipIfNext(unused.data(), unused.size())) continue;
        std::optional<Variable> dropped;
        Variable& slot = i >= limit ? dropped.emplace()
                         : locals   ? EditSlots().locals[static_cast<size_t>(i)]
                                    : EditSlots().params[static_cast<size_t>(i)];
        // Up to version 33 a slot is stored as a name and a type; from 34 on it is a whole
        // Variable.
        if (version < 34) {
            std::wstring name;
            LONG type = 0;
            ar >> name >> type;
            slot.SetName(QualifyVarName(name, m_name));
            slot.SetType(type);
        } else {
            slot.Serialize(ar);
            // Replaces whatever macro part the record carried by the name of the macro being read,
            // so m_name has to be read before the slots.
            if (!IsUnusedSlot(slot)) slot.SetName(QualifyVarName(slot.GetName(true), m_name));
        }
        // A slot's own name holding a scope dot is stored as another macro's part and name: it
        // would read back as another name.
        if (HasScopeDot(slot.GetName())) throw plat::ArchiveException(plat::ArchiveException::genericException);
    }
}

// The order of the fields is the file format, so a change on the storing side needs a matching one
// below, under a version test. A file of version 20, for example, gives name, description, return
// type, parameters, the dropped block and locals, but no number and no flags.
void BVFlowline::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        ar << m_name << kReservedPair << kReservedPair << m_description;
        // Makes the return value if there is none, so the field is stored even for a macro that
        // returns nothing and the fields after it keep their place.
        ReturnValue().Serialize(ar);
        // Storing leaves a variable as it is (Serialize is not const). Slots not made yet
        // are all unused: their records are written as they are.
        const std::vector<BYTE>& unused = UnusedSlotRecord();
        auto writeSlots = [&](auto& made) {
            for (Variable& v : made) {
                if (m_slots)
                    v.Serialize(ar);
                else
                    ar.Write(unused.data(), unused.size());
            }
        };
        Slots& slots = const_cast<Slots&>(ReadSlotsView());
        // The count in use comes first, then the number of records that follow. All slots are
        // written, used or not, and ReadSlots expects the two counts in this order.
        ar << static_cast<LONG>(m_paramCount) << static_cast<LONG>(kMaxParams);
        writeSlots(slots.params);
        ar << static_cast<LONG>(m_localCount) << static_cast<LONG>(kMaxLocals);
        writeSlots(slots.locals);
        ar << static_cast<LONG>(m_number) << static_cast<BYTE>(m_locked) << static_cast<BYTE>(m_hiddenBody);
        SerializeCommands(ar);
        return;
    }
    const int v = plat::DocumentVersion();
    ar >> m_name;
    ar.ReadBytes(8);
    if (v >= 8) ar >> m_description;
    if (v >= 17) {
        if (v < 34) {
            LONG type = 0;
            ar >> type;
            ReturnValue().SetType(type);
            m_returnValue->SetName(QualifyReturnName(m_name));
        } else {
            ReturnValue().Serialize(ar);
        }
        ReadSlots(ar, false, m_paramCount, kMaxParams, v);
    }
    // These versions carry 36 bytes between parameters and locals: two LONGs, 16 bytes, one LONG
    // and 8 bytes. They are read only to reach the locals; storing writes no such block.
    if (v >= 18 && v <= 38) {
        LONG dropped = 0;
        ar >> dropped >> dropped;
        ar.ReadBytes(16);
        ar >> dropped;
        ar.ReadBytes(8);
    }
    if (v >= 19) ReadSlots(ar, true, m_localCount, kMaxLocals, v);
    if (v >= 25) {
        LONG number = 0;
        ar >> number;
        m_number = number;
    }
    LoadingMacroName() = m_name;
    // Cleared first, so that a file too old to hold a flag gives false and not what the object
    // held before.
    m_locked = false;
    m_hiddenBody = false;
    BYTE flag = 0;
    if (v >= 30) {
        ar >> flag;
        m_locked = flag != 0;
    }
    if (v >= 40) {
        ar >> flag;
        m_hiddenBody = flag != 0;
    }
    SerializeCommands(ar);
}

// A branch has a shorter header than a macro: no return value, slots, number or flags. Its name
// and reserved pair are laid out as in Serialize.
void BVFlowline::SerializeBranch(plat::Archive& ar) {
    if (ar.IsStoring()) {
        ar << m_name << kReservedPair << kReservedPair << m_description;
    } else {
        ar >> m_name;
        ar.ReadBytes(8);
        if (plat::DocumentVersion() >= 8) ar >> m_description;
    }
    SerializeCommands(ar);
}

void BVFlowline::SerializeCommands(plat::Archive& ar) {
    if (ar.IsStoring()) {
        // Writing an icon leaves the list as it is: walked in place.
        size_t count = 0;
        // The count has to stand before the icons in the file, so the list is walked once just to
        // get it.
        for ([[maybe_unused]] BVCommand* icon : Commands()) ++count;
        ar.WriteCount(count);
        for (BVCommand* icon : Commands()) ar.WriteObject(icon);
        return;
    }
    const DWORD count = ar.ReadCount();
    // A macro's own icons are counted in the file (those in branches are not); a damaged
    // count reserves no more than a million.
    if (!GetOwnerCommand()) m_idMap.Reserve(m_idMap.Size() + std::min<DWORD>(count, 1u << 20));
    for (DWORD i = 0; i < count; ++i) {
        // A back reference to an icon read before would be linked twice.
        AppendCommand(ar.ReadOwnedObject<BVCommand>());
    }
}

// --- Texts and labels ---------------------------------------------------------------------------

std::wstring BVFlowline::GetSignatureText(bool withReturn, bool withParameters) const {
    // Only types are shown, not parameter names. A macro Sum with a return value and two
    // parameters gives "T = Sum(T1, T2)", where the T's are type texts; with both options off it
    // gives "Sum()".
    std::wstring text;
    // A return type other than VAR_NONE implies that the return value has been made, so the
    // pointer is used without a test.
    if (withReturn && GetReturnType() != VAR_NONE)
        text = GetVarTypeText(GetReturnType(), m_returnValue->GetArraySize()) + L" = ";
    text += m_name + L"(";
    if (withParameters) {
        for (int i = 0; i < m_paramCount; ++i) {
            if (i > 0) text += L", ";
            const Variable& p = ReadSlotsView().params[static_cast<size_t>(i)];
            text += GetVarTypeText(p.GetType(), p.GetArraySize());
        }
    }
    return text + L")";
}

// Labels are numbers from 0, shown as letters from A. With A and C taken the counts start 1, 0, 1
// and the result is 1, the letter B; -1 means that none is free. The scan runs to
// kMaxConnectionPoints, which must not exceed the 26 counts.
int BVFlowline::FirstFreeLabel() {
    int counts[26] = {};
    CountLabels(counts);
    for (int i = 0; i < kMaxConnectionPoints; ++i) {
        if (counts[i] == 0) return i;
    }
    return -1;
}

// Scans downwards: with A and C in use the result is 2, and -1 means there are no labels.
int BVFlowline::LastUsedLabel() {
    int counts[26] = {};
    CountLabels(counts);
    for (int i = kMaxConnectionPoints - 1; i >= 0; --i) {
        if (counts[i] > 0) return i;
    }
    return -1;
}

// With two points A, no point B and a goto to B, doubled becomes "A", missing becomes "B" and the
// result is false. It is true only when both texts stay empty.
bool BVFlowline::CheckConnectionPoints(std::wstring& doubled, std::wstring& missing) {
    doubled.clear();
    missing.clear();
    int counts[26] = {};
    // Only gotos answer HasGotoTo: without one, no letter needs its walk over the macro.
    bool gotos = false;
    for (BVCommand* icon : Commands()) {
        icon->CountLabels(counts);
        // Once a goto is known the search for one stops, but the loop goes on, because every icon
        // still has to add its labels to the counts.
        if (gotos || icon->GetKind() == kKindGoto) {
            gotos = true;
            continue;
        }
        for (int i = 0; i < icon->GetBranchCount() && !gotos; ++i) {
            if (BVFlowline* b = icon->GetBranch(i); b && HasGotoIcon(*b)) gotos = true;
        }
    }
    for (int i = 0; i < kMaxConnectionPoints; ++i) {
        const std::wstring letter(1, static_cast<wchar_t>(L'A' + i));
        if (counts[i] > 1) doubled += letter;
        if (counts[i] == 0 && gotos && HasGotoTo(letter)) missing += letter;
    }
    return doubled.empty() && missing.empty();
}

// The substitute shows start icon, placeholder and end icon. It is made on the first request and
// kept; this flowline owns it and deletes it in its destructor, so callers must not. Changes made
// to it do not reach the real icons.
BVFlowline* BVFlowline::GetVisibleFlowline() {
    if (!m_hiddenBody) return this;
    if (!m_visibleSubstitute) {
        m_visibleSubstitute = std::make_unique<BVFlowline>();
        m_visibleSubstitute->InitEmpty(m_name);
        auto* placeholder = new BVPrivateCmd();
        // Not entered in any id map.
        placeholder->link.InsertAfter(&m_visibleSubstitute->link, &m_visibleSubstitute->GetFirstCommand()->link);
    }
    return m_visibleSubstitute.get();
}

// Makes an icon without placing it, so it belongs to the caller until it is inserted. Null comes
// back when no letter is free and for 32817, so the result has to be tested; an id not listed
// gives a start/stop icon. Labels are counted from this flowline downwards, so a letter is new to
// the whole macro only if this is its top flowline.
BVCommand* BVFlowline::CreateCommand(int commandId) {
    BVCommand* icon = nullptr;
    switch (commandId) {
        case 32806: {
            const int free = FirstFreeLabel();
            if (free < 0) {
                ShowMessageBox(FormatMessageText(ModelText(kTextNoFreeLabel), {std::to_wstring(kMaxConnectionPoints)}));
                return nullptr;
            }
            icon = new BVConPtCmd(true, free, this);
            break;
        }
        case 32807: {
            const int used = LastUsedLabel();
            // A new goto starts out aimed at the highest letter in use, or at 0 when there is no
            // label yet.
            icon = new BVConPtCmd(false, used < 0 ? 0 : used, this);
            break;
        }
        case 32815:
            ShowMessageBox(
                L"String manipulation is performed through the calculation icon now.\r\nThis icon will be removed in "
                L"the final release but for now creates a calculation icon.");
            icon = new BVCalculationCmd();
            break;
        case 32810:
            icon = new BVCalculationCmd();
            break;
        case 32812:
            icon = new BVCCodeCmd();
            break;
        case 32813:
            icon = new BVCommentCmd();
            break;
        case 32817:
            ShowMessageBox(L"Panel command is under construction and is not currently functional");
            return nullptr;
        case 32802:
            icon = new BVInputCmd();
            break;
        case 32803:
            icon = new BVOutputCmd();
            break;
        case 32804:
            icon = new BVDelayCmd();
            break;
        case 32805:
            icon = new BVDecisionCmd(m_name);
            break;
        case 32808:
            icon = new BVLoopCmd(m_name);
            break;
        case 32809:
            icon = new BVMacroCallCmd(false);
            break;
        case 32811:
            icon = new BVInterruptCmd();
            break;
        case 32816:
            icon = new BVSwitchCmd(m_name);
            break;
        case 32814:
            icon = new BVMacroCallCmd(true);
            break;
        default:
            icon = new BVStartStopCmd();
            break;
    }
    icon->SetFlag(kFlagModified, true, 0);
    return icon;
}

// --- Operations on the icons ------------------------------------------------------------------

void BVFlowline::ClearBreakpoints() {
    for (BVCommand* icon : Commands()) icon->ClearBreakpoints();
}

BVCommand* BVFlowline::FindLabel(int number) {
    for (BVCommand* icon : Commands()) {
        if (BVCommand* found = icon->FindLabel(number)) return found;
    }
    return nullptr;
}

bool BVFlowline::HasGotoTo(const std::wstring& label) {
    for (BVCommand* icon : Commands()) {
        if (icon->HasGotoTo(label)) return true;
    }
    return false;
}

void BVFlowline::CountLabels(int (&counts)[26]) {
    for (BVCommand* icon : Commands()) icon->CountLabels(counts);
}

// Stops at the first icon that returns a code other than 0. The two output arguments are left to
// that icon's call, so read them only when the result is not 0.
int BVFlowline::FindExpressionError(BVCommand*& icon, std::wstring& text) {
    for (BVCommand* c : Commands()) {
        if (const int code = c->FindExpressionError(icon, text); code != 0) return code;
    }
    return 0;
}

int BVFlowline::CountIcons() const {
    int n = 0;
    for (BVCommand* icon : Commands()) n += icon->CountIcons();
    return n;
}

void BVFlowline::CollectBreakpoints(std::vector<int>& markers) {
    for (BVCommand* icon : Commands()) icon->CollectBreakpoints(markers);
}

// Numbers come from one shared counter that is not reset here, so they run on from one flowline to
// the next. An inactive icon uses up no number.
void BVFlowline::AssignMarkers() {
    BVProject* document = GetDocument();
    if (!document || !document->IsInCircuitDebugging()) return;
    for (BVCommand* icon : Commands()) {
        if (icon->IsActive(0)) icon->SetMarker(MarkerCounter()++);
    }
}

// Tests the same condition as AssignMarkers, so outside in-circuit debugging the result is null
// whatever markers the icons hold.
BVCommand* BVFlowline::FindByMarker(int number) {
    BVProject* document = GetDocument();
    if (!document || !document->IsInCircuitDebugging()) return nullptr;
    for (BVCommand* icon : Commands()) {
        if (BVCommand* found = icon->FindByMarker(number)) return found;
    }
    return nullptr;
}

// The kinds value is handed to each icon unchanged: Rename passes 2 for slot names,
// RenameMacroCalls 8 for macro names.
void BVFlowline::RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) {
    for (BVCommand* icon = GetFirstCommand(); icon; icon = GetNextCommand(icon, nullptr, kWalkAll))
        icon->RenameReference(oldName, newName, kinds);
}

void BVFlowline::RenameMacroCalls(const std::wstring& oldName, const std::wstring& newName) {
    RenameReference(oldName, newName, 8);
}
