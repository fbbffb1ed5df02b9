#pragma once
// The base of every flowchart icon: its tree link (its flowline and its branch flowlines),
// its run-time id, flags, description, comment, annotation box, customised C code, its
// archive record, and the table of operations through which simulation, code generation,
// the editor and find-and-replace drive every kind of icon.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/BVTreeLink.h"
#include "model/CompactText.h"
#include "platform/archive/Object.h"
#include "support/BitAndCLiteral.h"  // CommentLineText for the icons' comments

// The largest annotation offset (either sign) and box size a file may give an icon: far
// beyond what editing makes, small enough that layout sums stay well inside 32 bits.
inline constexpr std::int32_t kAnnotationGeometryLimit = 16384;

class BVExecContext;
class BVFlowline;
class BVPICDevice;
class BVProject;
class CodeBuffer;
class ValidatorList;
struct BVHitInfo;
class VarUsageSet;

// Icon kinds (GetKind).
enum BVCommandKind : int {
    kKindStartStop = 0,
    kKindInput = 1,
    kKindOutput = 2,
    kKindDelay = 3,
    kKindDecision = 4,
    kKindSwitch = 5,
    kKindLabel = 6,
    kKindGoto = 7,
    kKindLoop = 8,
    kKindMacroCall = 9,
    kKindComponentMacroCall = 10,
    kKindCalculation = 11,
    kKindInterrupt = 12,
    kKindCCode = 13,
    kKindComment = 14,
    kKindPanel = 15,
};

// Flag numbers of GetFlag/SetFlag.
enum BVCommandFlag : int {
    kFlagBreakpoint = 0,
    kFlagFocused = 1,
    kFlagHighlighted = 3,
    kFlagSelected = 4,
    kFlagHidden = 5,  // the start/stop icon's hidden flag
    kFlagDisabled = 6,
    kFlagBookmark = 8,
    kFlagAnnotationShown = 9,
    kFlagCustomCode = 11,
    kFlagModified = 12,
};

// The skin's named text items that an icon fills before it is drawn (the painter's).
class BVSkinTexts {
public:
    virtual ~BVSkinTexts() = default;
    virtual void SetString(const std::wstring& name, const std::wstring& text, int index) = 0;
};

// The painter's cached layout of an icon in one view kind. The model writes only the
// layout stamp and reads only the natural annotation size (view kind 1).
struct BVViewRecord {
    std::uint32_t layoutStamp = 0;
    std::int32_t annotationWidth = 0;
    std::int32_t annotationNegHeight = 0;
};

struct BVPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const BVPoint&, const BVPoint&) = default;
};

struct BVRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class BVCommand : public BVTreeNode, public plat::Object {
    QV_DECLARE_SERIAL(BVCommand)
public:
    BVCommand();
    ~BVCommand() override;

    void Serialize(plat::Archive& ar) override;
    // Called once for every icon after a document was read.
    virtual void FixupAfterLoad() {}
    BVCommand* GetCommand() { return this; }
    virtual bool IsAnnotationShown() const;
    virtual void SetSkinTexts(BVSkinTexts& texts, int part) {}
    virtual std::wstring GetIconText() const { return {}; }
    virtual bool HasSummaryText() const { return false; }
    BVPoint GetAnnotationPos() const { return m_annotationPos; }
    // {minimum x, maximum y, maximum x, minimum y}
    std::array<std::int32_t, 4> GetAnnotationBounds() const { return m_annotationBounds; }
    void SetAnnotationPos(BVPoint pos) { m_annotationPos = pos; }
    // Unless raw, a component above 0 and below 32 reads as 32.
    BVPoint GetAnnotationSize(bool raw) const;
    void SetAnnotationSize(BVPoint size) { m_annotationSize = size; }
    virtual bool GetFlag(int number, int part) const;
    virtual void SetFlag(int number, bool value, int part);
    virtual bool IsSelectable() const { return true; }
    void SetSelected(bool value) { m_selected = value; }
    bool IsSelected() const { return m_selected; }
    virtual bool IsFocusable() const { return true; }
    void SetFocused(bool value) { m_focused = value; }
    // True when the icon lies anywhere inside this icon's branches.
    virtual bool ContainsCommand(const BVCommand* icon) const;
    // Passes the macro's name to every branch flowline.
    virtual void SetMacroName(const std::wstring& name);
    virtual std::wstring GetDescription() const { return m_description; }
    void SetDescription(const std::wstring& text);
    virtual std::wstring GetDetailsText(bool withDescription, const BVHitInfo* hit) const { return {}; }
    // Marks the document modified, saves an undo step and refreshes the views.
    virtual void OnChanged(BVProject* document);
    virtual bool GetSearchTexts(ValidatorList& list);
    virtual bool SetSearchTexts(ValidatorList& list);
    virtual void SetHighlighted(bool value, int part) { m_highlighted = value; }
    // Runs the icon in the simulator; part 1 when a branch of it ran to its end.
    virtual bool Execute(BVExecContext& context, BVPICDevice* chip, BVProject* document, int part) { return true; }
    // Prepares the icon for simulation; false with a text on failure.
    virtual bool Compile(BVExecContext& context, BVPICDevice* chip, BVProject* document, std::wstring& error) {
        return true;
    }
    virtual void ResetSimulation(BVExecContext& context, BVPICDevice* chip, BVProject* document) {}
    // The icon part: 0 is the icon itself; 1 is the icon reached again at the end of one of
    // its branches (the icon decides whether it accepts that re-entry).
    virtual bool IsActive(int part) const { return part == 0 && !m_disabled; }
    // The label icon of that number inside this icon (its branches searched), or null.
    virtual BVCommand* FindLabel(int number);
    virtual bool HasBreakpoint(int part, const BVHitInfo* hit) const { return m_breakpoint; }
    virtual void SetBreakpoint(bool value, int part);
    virtual void ClearBreakpoints();
    // Counts every change to any icon's breakpoints, so that what was made knowing them can
    // tell that they still stand.
    static std::uint64_t GetBreakpointChanges() { return s_breakpointChanges; }
    // Opens the kind's property dialog (through the registered dialogs); true on OK.
    virtual bool EditProperties(BVProject* document, bool isNew, BVPoint point) { return false; }
    bool EditCustomCode(BVProject* document, BVPoint point);
    bool Edit(BVProject* document, BVPoint point);
    virtual bool ReservedQuery(int, int, int) { return false; }
    // Writes the icon's C code into out, each piece inside a BeginSpan/EndSpan pair; macro
    // is the macro the code is written for (its name names labels), depth the indent.
    virtual void WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline* macro, int depth) {}
    // Appends line to text unless force is off and Options/ShowIconComments is 0.
    static void AppendComment(std::wstring& text, const std::wstring& line, bool force);
    // The first expression error inside the icon: its code, with the icon and its text.
    virtual int FindExpressionError(BVCommand*& icon, std::wstring& text);
    virtual void CountLabels(int (&counts)[26]);
    virtual bool HasGotoTo(const std::wstring& label);
    // Renames references of the kinds in the bit set; nothing here.
    virtual void RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) {}
    // Adds the names the icon's own expressions use (not its branches'); nothing here.
    virtual void CollectVarUsage(VarUsageSet& set) {}
    virtual int CountIcons() const;
    // The branch flowlines: the flowlines linked as this icon's children, in order.
    virtual int GetBranchCount() const;
    virtual BVFlowline* GetBranch(int index) const;
    virtual int GetMarker(int part) const { return m_marker; }
    virtual void SetMarker(int number);
    virtual void CollectBreakpoints(std::vector<int>& markers);
    virtual BVCommand* FindByMarker(int number);
    virtual std::wstring GetTypeName() const { return L"BVCommand"; }
    virtual int GetKind() const { return kKindStartStop; }
    // The icon's C code at the indent (the macro name names its labels); the customised
    // code, not indented, when that is on.
    virtual std::wstring GetCode(int indent, const std::wstring& macroName) const;

    // --- Operations of the branch, port, interrupt and call kinds (the base passes them on
    // to the branches, or answers neutrally).
    // With a list: the selected icons of the branches. With a text: the listing of branch
    // `part` (-1: what the kind lists by default).
    virtual void ListBranches(std::vector<BVCommand*>* list, std::wstring* text, int indent, int part);
    // Count loops number their C counters in tree order and declare them.
    virtual void NumberLoopCounters(int& next);
    virtual void DeclareLoopCounters(std::wstring& text);
    // The interrupt kind's contribution to the program's interrupt routine.
    virtual void WriteInterruptHandler(std::wstring& text);
    // False, with the icon, when the icon does not fit the chip.
    virtual bool CheckTarget(BVPICDevice* chip, BVCommand*& icon);
    virtual void AdaptToTarget(BVPICDevice* chip);
    virtual std::wstring GetSummaryText() const { return {}; }

    // The icon's id from the program-wide counter; never 0.
    std::uint32_t GetId() const { return m_id; }

    // Non-virtual services.
    void SetCustomCode(bool on);
    bool IsCustomCodeOn() const { return m_customCodeOn; }
    const std::wstring& GetCustomCode() const { return m_customCode; }
    void SetCustomCodeText(const std::wstring& code) { m_customCode = code; }
    const std::wstring& GetComment() const { return m_comment; }
    void SetComment(const std::wstring& text) { m_comment = text; }
    int GetAnnotationMode() const { return m_annotationMode; }
    void SetAnnotationMode(int mode) { m_annotationMode = mode; }
    std::int32_t GetReserved() const { return m_reserved; }
    std::wstring GetAnnotationText(int mode) const;
    // True when this icon or any icon that encloses it is disabled.
    bool IsDisabledInContext() const;
    // The flowline the icon lies in, and its macro's top-level flowline; null for none.
    BVFlowline* GetFlowline() const;
    BVFlowline* GetTopFlowline() const;
    BVViewRecord& GetViewRecord(int view) { return m_viewRecords[static_cast<size_t>(view & 3)]; }

protected:
    // The document is told of a changed breakpoint (the in-circuit debugger sets it too).
    void TellTargetBreakpoint(bool value, int part);
    static void NoteBreakpointChange() { ++s_breakpointChanges; }
    enum class CCodeEdit { cancelled, ok, removed };
    // The C code dialog for this icon with its description, its comment and code ("\n"
    // lines); on OK the description and comment are taken back and code holds the edit.
    CCodeEdit EditInCCodeDialog(BVProject* document, bool customisation, std::wstring& code);
    // The common writer of the simple kinds: GetCode made 8-bit safe, as one span of this
    // icon's part 0 of the given kind, then "\n" outside the span.
    void WriteCodeSpan(CodeBuffer& out, const std::wstring& code, int kind, int depth);
    // The icon with its annotation box placed at (x, 0) instead of the default.
    void SetDefaultAnnotationX(std::int32_t x);

    // Most icons keep the default description, and have neither a comment nor customised
    // code.
    CompactText m_description;
    CompactText m_comment;
    CompactText m_customCode;
    bool m_customCodeOn = false;

private:
    static inline std::uint64_t s_breakpointChanges = 0;  // icons belong to one thread
    std::array<BVViewRecord, 4> m_viewRecords;
    std::uint32_t m_id;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_focused = false;
    bool m_breakpoint = false;
    bool m_disabled = false;
    std::int32_t m_marker = -1;
    std::int32_t m_annotationMode = 0;
    bool m_annotationShown = true;
    BVPoint m_annotationPos{36, 0};
    std::array<std::int32_t, 4> m_annotationBounds{};
    BVPoint m_annotationSize{};
    bool m_bookmark = false;
    std::int32_t m_reserved = 0;
    bool m_modified = false;
};

// The program-wide id counter shared by icons and macros: adds 1 (twice when it wraps to 0).
std::uint32_t NextIconId();
// Sets the counter (tests of the wrap).
void SetIconIdCounter(std::uint32_t value);
// The program-wide debug marker counter.
int& MarkerCounter();

// n tab characters (none for n <= 0).
std::wstring MakeTabs(int n);
// Every line gets n tabs in front; runs of empty lines pass through without tabs.
void IndentCodeText(std::wstring& text, int n);
std::wstring IndentedCode(const std::wstring& text, int n);
// Every line of the text again with that many tabs in front and a line feed after it
// (carriage returns dropped).
void IndentCodeLines(std::wstring& text, int tabs);
// "\n" line breaks as "\r\n" (the dialogs' form) and back.
std::wstring ToCrLf(const std::wstring& text);
std::wstring FromCrLf(const std::wstring& text);
// Every character above 255 becomes "?".
std::wstring MakeAnsiSafe(const std::wstring& text);
// Reads an icon: an object that must be a BVCommand or derived from it.
BVCommand* ReadCommand(plat::Archive& ar);
// Writes the stamp into all four view records.
void SetLayoutStamp(BVCommand* icon, std::uint32_t stamp);
bool CommandHasBreakpoint(const BVCommand* icon, int part);

// The icon a tree node is, or null.
inline BVCommand* AsCommand(BVTreeNode* node) {
    return node && node->kind == BVTreeNode::Kind::Command ? static_cast<BVCommand*>(node) : nullptr;
}
// The icon kind's language texts.
std::wstring ModelText(std::uint32_t number);
