#pragma once
// An ordered list of icons: a macro's top level (name, description, return value,
// parameter and local slots, the map from icon id to icon of the whole macro) or the body
// of a branch of a decision, loop or switch (hidden start and end icons around its icons).
// A macro's flowline has no parent; a branch's parent is the icon that owns it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/BVCommand.h"
#include "model/BVTreeLink.h"
#include "model/IconIdMap.h"
#include "model/Variable.h"
#include "platform/archive/Object.h"

class BVClipboard;
class BVCommand;
class BVFlowView;
class BVIconRuns;
class BVMenu;
class BVPICDevice;
class BVProject;
class CodeBuffer;
class VarManager;
class VarUsageSet;
struct UsageFilter;

class BVFlowline : public BVTreeNode, public plat::Object {
    QV_DECLARE_SERIAL(BVFlowline)
public:
    static constexpr int kMaxParams = 12;
    static constexpr int kMaxLocals = 32;
    static constexpr int kMaxConnectionPoints = 26;

    BVFlowline();
    ~BVFlowline() override;

    // --- Building and copying
    // A start icon followed by an end icon, both described with the name.
    void InitEmpty(const std::wstring& name);
    // The other's header, and copies of its icons (a start and an end icon when it has none).
    void InitFrom(const BVFlowline& other);
    // A branch: the name, and a hidden start icon followed by a hidden end icon.
    void InitBranch(const std::wstring& name);
    void InitHidden(const std::wstring& name) { InitBranch(name); }
    void CopyHeader(const BVFlowline& other);
    // Appends copies (with new ids) of all of other's icons.
    void CopyCommands(const BVFlowline& other);
    void Rename(const std::wstring& newName, const std::wstring& oldName);
    void SetMacroName(const std::wstring& name) { Rename(name, m_name); }

    // --- Icons
    BVCommand* GetFirstCommand() const;
    BVCommand* GetLastCommand() const;
    // The icons in order (this flowline only).
    std::vector<BVCommand*> GetCommands() const;
    // The same icons walked in place, without building a list: for loops that neither add
    // nor remove icons of this flowline.
    class CommandRange {
    public:
        class iterator {
        public:
            explicit iterator(const BVTreeLink* at) { Settle(at); }
            BVCommand* operator*() const { return m_icon; }
            iterator& operator++() {
                Settle(m_at->next);
                return *this;
            }
            bool operator!=(const iterator& other) const { return m_at != other.m_at; }

        private:
            void Settle(const BVTreeLink* at) {
                m_icon = nullptr;
                while (at && !(m_icon = AsCommand(at->owner))) at = at->next;
                m_at = at;
            }
            const BVTreeLink* m_at = nullptr;
            BVCommand* m_icon = nullptr;
        };
        explicit CommandRange(const BVTreeLink* first) : m_first(first) {}
        iterator begin() const { return iterator(m_first); }
        iterator end() const { return iterator(nullptr); }

    private:
        const BVTreeLink* m_first;
    };
    CommandRange Commands() const { return CommandRange(link.firstChild); }
    // Links the icon in after `after` (at the end when null) and enters it, with every
    // icon in its branches, in the macro's id map.
    void InsertCommand(BVCommand* icon, BVCommand* after);
    void AppendCommand(BVCommand* icon) { InsertCommand(icon, nullptr); }
    // Unlinks the icon and removes it and its branches' icons from the id map; the caller
    // owns it afterwards.
    void RemoveCommand(BVCommand* icon);
    bool HasInnerIcons() const;
    bool HasContent() const { return HasInnerIcons(); }
    // The icon that owns this branch; null for a macro.
    BVCommand* GetOwnerCommand() const;
    bool IsMacro() const { return link.parent == nullptr; }
    BVFlowline* GetTopFlowline();
    // True when the icon lies in this flowline or inside branches of its icons.
    bool Encloses(const BVCommand* icon) const;

    // --- The id map (top level only)
    // Removes the icon's own entry (an icon that is being destroyed).
    void UnmapCommand(const BVCommand* icon);
    BVCommand* LookupCommand(std::uint32_t id) const;
    int GetIdMapCount() const { return static_cast<int>(m_idMap.Size()); }
    std::uint64_t GetIdMapChanges() const { return m_idMap.Changes(); }

    // --- Header
    const std::wstring& GetName() const { return m_name; }
    const std::wstring& GetDescription() const { return m_description; }
    void SetDescription(const std::wstring& text) { m_description = text; }
    int GetParamCount() const { return m_paramCount; }
    void SetParamCount(int n);
    Variable* GetParam(int index);
    int GetLocalCount() const { return m_localCount; }
    void SetLocalCount(int n);
    Variable* GetLocal(int index);
    Variable* GetReturnValue() { return &ReturnValue(); }
    // The return value's type (VAR_NONE without one), without making its variable.
    int GetReturnType() const { return m_returnValue ? m_returnValue->GetType() : VAR_NONE; }
    std::uint32_t GetId() const { return m_id; }
    int GetNumber() const { return m_number; }
    void SetNumber(int number) { m_number = number; }
    bool IsLocked() const { return m_locked; }
    void SetLocked(bool on) { m_locked = on; }
    bool IsBodyHidden() const { return m_hiddenBody; }
    void SetBodyHidden(bool on) { m_hiddenBody = on; }

    // The document the macro belongs to; a branch answers its macro's document.
    BVProject* GetDocument() const;
    // Set for a top-level flowline when the document adds the macro.
    void SetDocument(BVProject* document) { m_document = document; }

    // Enters the locals, parameters and return value in the set under the macro's name
    // ("<new>" while it has none); with reuseExisting, members already there get one more
    // reference instead.
    void RegisterVariables(VarManager& set, bool reuseExisting);
    // Releases (not forced) every macro member of the set whose macro part is this name.
    void UnregisterVariables(VarManager& set);

    // --- Archive
    void Serialize(plat::Archive& ar) override;
    void SerializeBranch(plat::Archive& ar);
    void SerializeCommands(plat::Archive& ar);

    // --- Texts and labels
    std::wstring GetSignatureText(bool withReturn, bool withParameters) const;
    int FirstFreeLabel();
    int LastUsedLabel();
    bool CheckConnectionPoints(std::wstring& doubled, std::wstring& missing);
    BVFlowline* GetVisibleFlowline();
    // The new icon for an editor command (null for one that makes none).
    BVCommand* CreateCommand(int commandId);

    // --- Operations applied to the icons of this flowline
    void ClearBreakpoints();
    BVCommand* FindLabel(int number);
    bool HasGotoTo(const std::wstring& label);
    void CountLabels(int (&counts)[26]);
    int FindExpressionError(BVCommand*& icon, std::wstring& text);
    int CountIcons() const;
    void CollectBreakpoints(std::vector<int>& markers);
    // Only while the document's in-circuit debugging is on.
    void AssignMarkers();
    BVCommand* FindByMarker(int number);
    // Every icon of the macro in tree order.
    void RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds);
    void RenameMacroCalls(const std::wstring& oldName, const std::wstring& newName);
    // The usages of every icon of the macro, and the first icon with a use of the name.
    void CollectVarUsage(VarUsageSet& set);
    BVCommand* FindUsage(const std::wstring& name, const UsageFilter& filter);

    // Makes this flowline a branch of the icon (appended after its last branch); with
    // null it is only unlinked.
    void AttachToIcon(BVCommand* icon);
    void NumberLoopCounters(int& next);
    void DeclareLoopCounters(std::wstring& text);
    void WriteInterruptHandlers(std::wstring& text);
    // The first icon that does not fit the chip, in tree order.
    bool CheckTarget(BVPICDevice* chip, BVCommand*& icon);
    // False when this macro uses a chip register of variables that the chip lacks (icon: the
    // first icon using it) or has an icon that does not fit the chip (icon: that icon).
    bool FindTargetMismatch(BVPICDevice* chip, const VarManager& variables, BVCommand*& icon);
    void AdaptToTarget(BVPICDevice* chip);

    // --- C code
    void GetPrototype(std::wstring& text);
    void WriteLocalDeclarations(std::wstring& text);
    // The icons in order, disabled ones bracketed out; for a macro also the copies of its
    // string parameters, its return variable and statement, and the debugger's markers.
    void WriteBody(BVPICDevice* chip, CodeBuffer& out, int depth, int marker);
    // Writes the macro's whole C function into out.
    virtual void WriteFunction(BVProject* document, BVPICDevice* chip, CodeBuffer& out);

    // --- The code view: the macro's own C, each piece tied to the icon that wrote it
    // Where a regenerated code view is shown (the view layer's C code viewer and styled text).
    class CodeViewSink {
    public:
        virtual ~CodeViewSink() = default;
        virtual void ShowCodeView(BVFlowline& macro, const CodeBuffer& code) = 0;
    };
    // Regenerates the macro's C into its code buffer (its variables registered meanwhile, the
    // buffer's listener off), marks the code view built and hands the code to the sink.
    void GenerateCodeView(CodeViewSink* sink = nullptr);
    // The code buffer, created empty when missing.
    CodeBuffer& GetCodeBuffer();
    bool IsCodeViewBuilt() const { return m_codeViewBuilt; }
    // Changes at every generation, so a styled copy of the text knows when it is old.
    std::uint32_t GetCodeViewStamp() const { return m_codeViewStamp; }

    // A dropped icon with its drag's icon parameter: 0 inserts it as it is; any other value
    // opens its dialog, a macro call preset to the document's macro at the position in the
    // low 16 bits (set at once, without the dialog, when that macro has neither parameters
    // nor a return value); a cancelled dialog removes the icon again.
    BVCommand* InsertNewCommand(int commandId, long parameter, std::int32_t x, std::int32_t y, BVFlowView* view);

private:
    std::shared_ptr<CodeBuffer> m_codeBuffer;
    bool m_codeViewBuilt = false;
    std::uint32_t m_codeViewStamp = 0;

public:
    // The runs of plain icons a macro's simulation made, kept for the next simulation run
    // (model/BVIconRuns.h); created empty when missing.
    BVIconRuns& GetIconRuns();
    BVIconRuns* GetKeptIconRuns() const { return m_iconRuns.get(); }

private:
    std::unique_ptr<BVIconRuns> m_iconRuns;

public:
    // --- Clipboard and listing
    // Gathers the selected icons in tree order into list and, with a text, lists them; with
    // all set every icon counts as selected (the listing of a copied icon's branch).
    void ListSelected(std::vector<BVCommand*>* list, std::wstring* text, int indent, bool all = false);
    // The "Quorvanev5 Icons" block of the selection (version 42, "schema", the icons).
    std::vector<std::uint8_t> WriteSelectionBlock(std::wstring* listing);
    // Reads the icons of a block: the current form or, with oldForm, the "Quorvane Icons"
    // form (version 31). A block of a version outside 32..42 gives no icons. The caller owns
    // them. Archive exceptions pass; the version and the modified-flags switch are restored.
    static std::vector<BVCommand*> ReadClipboardBlock(const std::vector<std::uint8_t>& block, bool oldForm);
    void CopyToClipboard(BVClipboard& clipboard);
    // False when nothing was pasted (locked macro, no block, a block of another version).
    bool PasteFromClipboard(BVClipboard& clipboard, VarManager* variables);
    // Inserts icons after the insert cursor (or this flowline's first icon), in order.
    void PasteCommands(std::vector<BVCommand*>& icons, VarManager* variables);

    // --- Editing
    // Shows language text 617 and answers true when the macro is locked or hides its body.
    bool RefuseEdit();
    void ClearSelection();
    void SelectCommand(BVCommand* icon);
    void AddToSelection(BVCommand* icon);
    void RemoveFromSelection(BVCommand* icon);
    bool SelectInRect(BVFlowView& view, const BVRect& rect);
    bool HasSingleSelection() const { return m_selection.size() == 1; }
    BVCommand* GetFirstSelected() const { return m_selection.empty() ? nullptr : m_selection.front(); }
    BVCommand* GetNextSelected(BVCommand* icon) const;
    const std::vector<BVCommand*>& GetSelection() const { return m_selection; }
    BVCommand* GetFocusedCommand() const { return m_focused; }
    void SetFocusedCommand(BVCommand* icon);
    void SetFocusPart(BVFlowView* view, bool value);
    BVCommand* CommandAt(std::int32_t x, std::int32_t y, BVFlowView& view, int& part);
    bool SetInsertPoint(BVPoint point, BVFlowView* view, BVPoint& anchor);
    BVPoint GetExtent(BVFlowView* view, bool withMargin);
    // The drawing size of a flowline of that extent: the margin round it added.
    static BVPoint ExtentWithMargin(BVPoint size);
    void OnClick(std::int32_t x, std::int32_t y, BVFlowView& view);
    bool OnMouseDown(std::int32_t x, std::int32_t y, BVFlowView& view, unsigned keys);
    bool OnMouseUp(bool dragged, std::int32_t x, std::int32_t y, BVFlowView& view, unsigned keys);
    bool IsDragging() const { return m_dragging; }
    bool UpdateContextMenu(std::int32_t x, std::int32_t y, BVFlowView* view, BVMenu& menu);
    BVCommand* InsertNewCommand(int commandId, bool edit, std::int32_t x, std::int32_t y, BVFlowView* view);
    bool InsertAtPoint(BVCommand* icon, std::int32_t x, std::int32_t y);
    bool MoveSelectionAfter(BVCommand* target);
    bool DeleteCommand(BVCommand* icon);
    bool DeleteSelected();
    void ToggleBreakpoints(const BVHitInfo& hit);
    void ToggleBookmarks(const BVHitInfo& hit);
    void MoveSelectedAnnotations(BVPoint delta, std::uint32_t stamp);
    void ResizeSelectedAnnotations(BVPoint delta, std::uint32_t stamp);

private:
    void EnterInMap(BVCommand* icon);
    void LeaveMap(BVCommand* icon);
    void RequalifySlots();
    // Puts a new start or end icon at the front of the list.
    void PushFrontStartStop(bool isStart, bool hidden, const std::wstring& description);
    // The parameter and local slots, made when first needed: most flowlines are branches,
    // which never use theirs.
    struct Slots {
        Slots();
        std::array<Variable, kMaxParams> params;
        std::array<Variable, kMaxLocals> locals;
    };
    Slots& EditSlots();
    // The slots, or unused ones while there are none.
    const Slots& ReadSlotsView() const;
    void ReadSlots(plat::Archive& ar, bool locals, std::int32_t& count, int limit, int version);

    std::wstring m_name;
    std::wstring m_description;
    std::int32_t m_paramCount = 0;
    std::int32_t m_localCount = 0;
    std::unique_ptr<Slots> m_slots;
    // Made when first asked for: branch flowlines, most of a big project's, have none.
    Variable& ReturnValue();
    std::unique_ptr<Variable> m_returnValue;
    IconIdMap m_idMap;
    std::uint32_t m_id;
    bool m_locked = false;
    bool m_hiddenBody = false;
    std::unique_ptr<BVFlowline> m_visibleSubstitute;
    std::int32_t m_number = -1;
    BVProject* m_document = nullptr;

    // Editing state: the selection newest first, the insert cursor and the mouse.
    void ToggleFlag(int flag, const BVHitInfo& hit);
    std::vector<BVCommand*> m_selection;
    BVCommand* m_focused = nullptr;
    BVFlowView* m_focusView = nullptr;
    BVCommand* m_pendingDeselect = nullptr;
    bool m_dragging = false;
    BVPoint m_mouseDownPoint;
    BVPoint m_mousePoint;
    int m_mouseDownPart = 0;
};

// The serialisable classes of the flowchart model.
const std::vector<const plat::RuntimeClass*>& ModelClassList();

// The name of the macro being read (set by a macro's record before its icons are read).
std::wstring& LoadingMacroName();

// The flowline a tree node is, or null.
inline BVFlowline* AsFlowline(BVTreeNode* node) {
    return node && node->kind == BVTreeNode::Kind::Flowline ? static_cast<BVFlowline*>(node) : nullptr;
}
