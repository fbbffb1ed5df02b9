// Editing a macro through its flowline: the selection and insert cursor, the mouse and
// the context menu, inserting, moving and deleting icons, breakpoints, bookmarks and
// annotation boxes; and the icon clipboard with its text listing.
#include <algorithm>

#include "model/BVCommand.h"
#include "model/BVCommandRef.h"
#include "model/BVDecisionCmd.h"
#include "model/BVFlowView.h"
#include "model/BVFlowline.h"
#include "model/BVLoopCmd.h"
#include "model/BVPortCmds.h"
#include "model/BVProject.h"
#include "model/BVSwitchCmd.h"
#include "model/VarManager.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

namespace {

// Carries out the user's edits on a macro: selecting, pasting, inserting, moving and deleting
// icons, and toggling their flags. The mouse methods turn positions into icons through the view
// and keep two shared records, the selection (newest first) and the focused icon, which doubles as
// the insert cursor. Copying, moving and deleting all start from ListSelected, which gives the
// outermost selected icons in tree order. Inserting, pasting, moving and deleting the selection
// first ask RefuseEdit, and DeleteCommand clears the references to an icon before destroying it.
constexpr std::uint32_t kTextLocked = 617;
constexpr std::uint32_t kTextIconError = 404;
constexpr std::int32_t kClipboardVersion = 42;
constexpr std::int32_t kOldClipboardVersion = 31;
// A bit in the key state that comes with mouse events, so it is tested with &.
constexpr unsigned kKeyControl = 8;
const wchar_t* const kDashLine = L"----------------------------------------\n";

// Context-menu items.
constexpr int kMenuEdit = 32932, kMenuCut = 32933, kMenuDelete = 32936, kMenuProperties = 32937;
constexpr int kMenuBreakpoint = 32962, kMenuComment = 33206, kMenuShowAnnotation = 33218;
constexpr int kMenuAnnotationMode0 = 33219, kMenuAnnotationMode1 = 33220, kMenuAnnotationMode2 = 33221;
constexpr int kMenuCustomCode = 33261, kMenuDisable = 33475;

void ReadIconList(plat::Archive& ar, std::vector<BVCommand*>& icons) {
    const DWORD count = ar.ReadCount();
    // Each icon joins the list as soon as it is read, so if a later one throws, the caller still
    // holds the earlier ones and can delete them.
    for (DWORD i = 0; i < count; ++i) icons.push_back(ar.ReadOwnedObject<BVCommand>());
}

}  // namespace

// --- Listing and clipboard ---------------------------------------------------------------------

void BVFlowline::ListSelected(std::vector<BVCommand*>* list, std::wstring* text, int indent, bool all) {
    for (BVCommand* icon : GetCommands()) {
        const bool listed = all ? icon->IsSelectable() : icon->IsSelected();
        if (!listed) {
            // An icon that is not selected may still have selected icons in its branches, so the
            // search goes on inside it at the same indent.
            if (!all) icon->ListBranches(list, text, indent, -1);
            continue;
        }
        // The branches of a listed icon are later walked with a null list. A selected icon inside
        // a selected one is therefore not gathered twice, which matters to callers that move or
        // delete the result.
        if (list) list->push_back(icon);
        if (!text) continue;
        const std::wstring tabs = MakeTabs(indent);
        *text += tabs + kDashLine;
        *text += icon->GetDetailsText(true, nullptr) + L"\n";
        // A decision lists its branches 0 and 1 separately to set a gap between them, while a loop
        // passes -1 instead of a branch number.
        if (dynamic_cast<BVDecisionCmd*>(icon)) {
            icon->ListBranches(nullptr, text, indent + 1, 0);
            *text += L"\n\n";
            icon->ListBranches(nullptr, text, indent + 1, 1);
        } else if (dynamic_cast<BVLoopCmd*>(icon)) {
            icon->ListBranches(nullptr, text, indent + 1, -1);
        } else if (dynamic_cast<BVSwitchCmd*>(icon)) {
            // The bound is inclusive: a switch has branch numbers 0 to kMaxCases, one more than
            // kMaxCases.
            for (int i = 0; i <= BVSwitchCmd::kMaxCases; ++i) {
                icon->ListBranches(nullptr, text, indent + 1, i);
                *text += L"\n\n";
            }
        }
        *text += tabs + kDashLine + L"\n";
    }
}

std::vector<std::uint8_t> BVFlowline::WriteSelectionBlock(std::wstring* listing) {
    std::vector<BVCommand*> icons;
    ListSelected(&icons, listing, 0);
    plat::MemFile file(4096);
    {
        plat::ModifiedFlagsScope flags(true);
        plat::Archive ar(file, plat::Archive::store);
        // Version, tag, count and icons must keep this order, because ReadClipboardBlock reads
        // them back in the same one.
        ar << static_cast<LONG>(kClipboardVersion) << std::wstring(L"schema");
        ar.WriteCount(icons.size());
        for (BVCommand* icon : icons) ar.WriteObject(icon);
        ar.Close();
    }
    // The inner block has ended by now, so the archive is closed and gone before the bytes are
    // taken from the file.
    return file.Detach();
}

std::vector<BVCommand*> BVFlowline::ReadClipboardBlock(const std::vector<std::uint8_t>& block, bool oldForm) {
    std::vector<BVCommand*> icons;
    plat::MemFile file(block);
    // The switch and the version come back on every path, an archive error included.
    plat::ModifiedFlagsScope flags(true);
    try {
        plat::Archive ar(file, plat::Archive::load);
        // The old form has no version or tag in front: the icon count comes first, and the version
        // is fixed at 31.
        if (oldForm) {
            plat::DocumentVersionScope version(kOldClipboardVersion);
            ReadIconList(ar, icons);
            return icons;
        }
        LONG v = 0;
        std::wstring tag;
        ar >> v >> tag;
        // Version 31 is refused here too, since it belongs to the old form; 32 to 42 pass. The
        // empty list makes PasteFromClipboard answer false.
        if (v <= kOldClipboardVersion || v > kClipboardVersion) return icons;
        plat::DocumentVersionScope version(v);
        ReadIconList(ar, icons);
    } catch (...) {
        // The caller never receives the list when an exception passes, so the icons read so far
        // are deleted here.
        for (BVCommand* icon : icons) delete icon;
        throw;
    }
    return icons;
}

void BVFlowline::CopyToClipboard(BVClipboard& clipboard) {
    std::wstring listing;
    // One call yields both the block and the listing, so the text on the clipboard describes the
    // same icons.
    std::vector<std::uint8_t> block = WriteSelectionBlock(&listing);
    clipboard.Put({{kClipboardFormatV5, std::move(block)}}, listing);
}

bool BVFlowline::PasteFromClipboard(BVClipboard& clipboard, VarManager* variables) {
    if (RefuseEdit()) return false;
    std::vector<std::uint8_t> block;
    bool oldForm = false;
    // The old format is tried only when the clipboard has no block in the current one.
    if (!clipboard.Get(kClipboardFormatV5, block)) {
        if (!clipboard.Get(kClipboardFormatOld, block)) return false;
        oldForm = true;
    }
    std::vector<BVCommand*> icons = ReadClipboardBlock(block, oldForm);
    if (icons.empty()) return false;
    PasteCommands(icons, variables);
    return true;
}

void BVFlowline::PasteCommands(std::vector<BVCommand*>& icons, VarManager* variables) {
    BVCommand* anchor = m_focused;
    // The insert cursor may stand in a branch, in which case the icons go into that branch and not
    // into this flowline.
    BVFlowline* target = anchor ? anchor->GetFlowline() : nullptr;
    if (!target) {
        anchor = GetFirstCommand();
        target = this;
    }
    // Icons are taken from the back and each is put right after the same anchor, which restores
    // their order: for A, B, C the list grows as C, then B C, then A B C. The vector ends up
    // empty, as the flowline now holds the icons.
    while (!icons.empty()) {
        BVCommand* icon = icons.back();
        icons.pop_back();
        icon->SetMacroName(m_name);
        icon->SetFlag(kFlagModified, true, 0);
        target->InsertCommand(icon, anchor);
    }
    BVFlowline* top = GetTopFlowline();
    BVMacroScope scope(variables, top);
    BVCommand* failed = nullptr;
    std::wstring error;
    // The check runs after the icons are in place and only reports. An expression in error leads
    // to a message, and the pasted icons stay.
    if (FindExpressionError(failed, error) != 0 && failed) {
        ShowMessageBox(
            FormatMessageText(ModelText(kTextIconError), {failed->GetDescription(), m_name}) + L"\n\n" + error, 48);
    }
}

// --- Selection and focus ---------------------------------------------------------------------------

bool BVFlowline::RefuseEdit() {
    // The lock and the hidden body are read from the macro's top flowline, so they hold for its
    // branches as well.
    BVFlowline* top = GetTopFlowline();
    if (!top->IsLocked() && !top->IsBodyHidden()) return false;
    ShowMessageBox(ModelText(kTextLocked));
    return true;
}

// The list and each icon's own selected flag record the same fact, so they are changed together
// here and in the methods below.
void BVFlowline::ClearSelection() {
    while (!m_selection.empty()) {
        BVCommand* icon = m_selection.front();
        m_selection.erase(m_selection.begin());
        icon->SetSelected(false);
    }
}

// The icon also becomes the insert cursor. Null only clears the selection and leaves the cursor
// where it is.
void BVFlowline::SelectCommand(BVCommand* icon) {
    ClearSelection();
    if (!icon) return;
    m_selection.insert(m_selection.begin(), icon);
    icon->SetSelected(true);
    SetFocusedCommand(icon);
}

void BVFlowline::AddToSelection(BVCommand* icon) {
    if (!icon) return;
    // The first icon goes through SelectCommand and so takes the focus; icons added later leave
    // the focus alone.
    if (m_selection.empty()) {
        SelectCommand(icon);
        return;
    }
    icon->SetSelected(true);
    // An icon already in the list keeps its place and is not entered twice.
    if (std::find(m_selection.begin(), m_selection.end(), icon) == m_selection.end())
        m_selection.insert(m_selection.begin(), icon);
}

void BVFlowline::RemoveFromSelection(BVCommand* icon) {
    auto it = std::find(m_selection.begin(), m_selection.end(), icon);
    if (it == m_selection.end()) return;
    icon->SetSelected(false);
    m_selection.erase(it);
}

bool BVFlowline::SelectInRect(BVFlowView& view, const BVRect& rect) {
    // The icons are added to whatever is selected already, so the result can be true even when the
    // rectangle holds none.
    for (BVCommand* icon : view.CommandsInRect(*GetVisibleFlowline(), rect)) AddToSelection(icon);
    return !m_selection.empty();
}

// Null starts the walk at the newest icon. The last icon, or one that is not selected, gives null,
// which ends it.
BVCommand* BVFlowline::GetNextSelected(BVCommand* icon) const {
    if (!icon) return GetFirstSelected();
    auto it = std::find(m_selection.begin(), m_selection.end(), icon);
    if (it == m_selection.end() || ++it == m_selection.end()) return nullptr;
    return *it;
}

void BVFlowline::SetFocusedCommand(BVCommand* icon) {
    if (icon == m_focused) return;
    if (m_focused) m_focused->SetFocused(false);
    if (icon) icon->SetFocused(true);
    m_focused = icon;
}

// Changes only how the focused icon is flagged; m_focused stays, so the insert cursor is not lost.
void BVFlowline::SetFocusPart(BVFlowView* view, bool value) {
    if (!m_focused) return;
    m_focusView = view;
    m_focused->SetFocused(value);
}

BVCommand* BVFlowline::CommandAt(std::int32_t x, std::int32_t y, BVFlowView& view, int& part) {
    part = 0;
    return view.CommandAt(*GetVisibleFlowline(), x, y, part);
}

bool BVFlowline::SetInsertPoint(BVPoint point, BVFlowView* view, BVPoint& anchor) {
    if (!view) view = m_focusView;
    // The old cursor is dropped before the search, so a point that hits nothing leaves the macro
    // without an insert cursor.
    if (m_focused) m_focused->SetFocused(false);
    m_focused = nullptr;
    m_focusView = view;
    if (!view) return false;
    BVCommand* icon = view->InsertPointAt(*GetVisibleFlowline(), point, anchor);
    if (!icon) return false;
    m_focused = icon;
    return true;
}

BVPoint BVFlowline::GetExtent(BVFlowView* view, bool withMargin) {
    if (!view) return {0, 0};
    const BVPoint size = view->GetExtent(*GetVisibleFlowline());
    return withMargin ? ExtentWithMargin(size) : size;
}

BVPoint BVFlowline::ExtentWithMargin(BVPoint size) {
    // An extent of 100 by 200 becomes 450 by 450.
    return {size.x + 350, size.y + 250};
}

// --- Mouse and menu --------------------------------------------------------------------------------

void BVFlowline::OnClick(std::int32_t x, std::int32_t y, BVFlowView& view) {
    // With exactly one icon selected, a click changes nothing here.
    if (HasSingleSelection()) return;
    int part = 0;
    BVCommand* icon = CommandAt(x, y, view, part);
    if (!icon) return;
    if (icon->IsSelectable())
        SelectCommand(icon);
    else if (icon->IsFocusable())
        SetFocusedCommand(icon);
}

bool BVFlowline::OnMouseDown(std::int32_t x, std::int32_t y, BVFlowView& view, unsigned keys) {
    int part = 0;
    BVCommand* icon = CommandAt(x, y, view, part);
    m_mouseDownPart = 0;
    m_pendingDeselect = nullptr;
    bool changed = false;
    const bool selectable = icon && icon->IsSelectable();
    // Without Control, a press off any selectable icon clears the selection and starts a drag, a
    // press on an unselected icon selects it alone, and a press on a selected icon keeps the whole
    // group, so that it can be dragged.
    if (!(keys & kKeyControl)) {
        if (!selectable) {
            changed = !m_selection.empty();
            ClearSelection();
            m_dragging = true;
        } else if (icon->IsSelected()) {
            m_mouseDownPart = part;
        } else {
            ClearSelection();
            SelectCommand(icon);
            m_mouseDownPart = part;
            changed = true;
        }
    } else {
        if (!selectable) {
            m_dragging = true;
        } else if (icon->IsSelected()) {
            // Deselecting waits for OnMouseUp, because the press may be the start of a drag of the
            // selection.
            m_pendingDeselect = icon;
            m_mouseDownPart = part;
        } else {
            AddToSelection(icon);
            m_mouseDownPart = part;
            changed = true;
        }
    }
    if (icon && icon->IsFocusable()) {
        SetFocusedCommand(icon);
        changed = true;
    }
    m_mouseDownPoint = m_mousePoint = {x, y};
    return changed;
}

bool BVFlowline::OnMouseUp(bool dragged, std::int32_t x, std::int32_t y, BVFlowView& view, unsigned keys) {
    bool changed = false;
    // The waiting deselect happens only if nothing was dragged, Control is still down and the
    // pointer is over the same icon, still selected.
    if (!dragged && (keys & kKeyControl)) {
        int part = 0;
        BVCommand* icon = CommandAt(x, y, view, part);
        if (icon && icon == m_pendingDeselect && icon->IsSelected()) {
            RemoveFromSelection(icon);
            changed = true;
        }
    }
    // Every release resets the press state, whether or not it changed the selection.
    m_pendingDeselect = nullptr;
    m_dragging = false;
    m_mouseDownPart = 0;
    return changed;
}

bool BVFlowline::UpdateContextMenu(std::int32_t x, std::int32_t y, BVFlowView* view, BVMenu& menu) {
    BVCommand* icon = nullptr;
    // The position -1, -1 stands for a menu opened without a point, so the first selected icon is
    // used. Without one the method still answers true, with the icon items disabled below.
    if (x == -1 && y == -1) {
        icon = GetFirstSelected();
        if (!HasSingleSelection()) {
            menu.Enable(kMenuProperties, false);
            menu.Enable(kMenuCustomCode, false);
        }
    } else {
        int part = 0;
        icon = view ? CommandAt(x, y, *view, part) : nullptr;
        // At a real position the menu needs a focusable icon under it; otherwise the answer is
        // false.
        if (!icon || !icon->IsFocusable()) return false;
        if (icon->IsSelectable()) {
            if (!HasSingleSelection()) {
                menu.Enable(kMenuProperties, false);
                menu.Enable(kMenuCustomCode, false);
            }
        } else {
            // An icon that can take the focus but not be selected loses the items that edit, cut
            // or delete it.
            for (int id : {kMenuEdit, kMenuCut, kMenuDelete, kMenuBreakpoint, kMenuCustomCode, kMenuProperties})
                menu.Enable(id, false);
        }
    }
    if (icon) {
        int mode = icon->GetAnnotationMode();
        // Custom code rules out mode 0, so its item is disabled and mode 1 is shown checked
        // instead. Only the local value changes, not the icon's mode.
        if (icon->IsCustomCodeOn()) {
            menu.Enable(kMenuAnnotationMode0, false);
            if (mode == 0) mode = 1;
        }
        menu.Enable(kMenuComment, true);
        menu.Check(kMenuShowAnnotation, icon->GetFlag(kFlagAnnotationShown, 0));
        menu.Check(kMenuAnnotationMode0, mode == 0);
        menu.Check(kMenuAnnotationMode1, mode == 1);
        menu.Check(kMenuAnnotationMode2, mode == 2);
        menu.Check(kMenuDisable, icon->GetFlag(kFlagDisabled, 0));
    } else {
        for (int id : {kMenuComment, kMenuShowAnnotation, kMenuAnnotationMode0, kMenuAnnotationMode1,
                       kMenuAnnotationMode2, kMenuDisable})
            menu.Enable(id, false);
    }
    return true;
}

// --- Inserting, moving and deleting -------------------------------------------------------------------

bool BVFlowline::InsertAtPoint(BVCommand* icon, std::int32_t x, std::int32_t y) {
    BVPoint anchor;
    // The point is looked up in m_focusView, which the caller has to set first. On false the icon
    // was not linked in and still belongs to the caller.
    if (!SetInsertPoint({x, y}, m_focusView, anchor) || !m_focused || !m_focused->GetFlowline()) return false;
    // The icon goes into the flowline of the icon found at the point, which may be a branch.
    m_focused->GetFlowline()->InsertCommand(icon, m_focused);
    return true;
}

BVCommand* BVFlowline::InsertNewCommand(int commandId, bool edit, std::int32_t x, std::int32_t y, BVFlowView* view) {
    if (RefuseEdit()) return nullptr;
    m_focusView = view;
    BVCommand* icon = CreateCommand(commandId);
    if (!icon) return nullptr;
    if (!InsertAtPoint(icon, x, y)) {
        delete icon;
        return nullptr;
    }
    // A port icon starts on a port of the project's chip, as its dialog shows it.
    BVPICDevice* chip = GetDocument() ? GetDocument()->GetDevice() : nullptr;
    if (auto* output = dynamic_cast<BVOutputCmd*>(icon)) output->GetSelection().TakeFirstPortOf(chip);
    if (auto* input = dynamic_cast<BVInputCmd*>(icon)) input->GetSelection().TakeFirstPortOf(chip);
    if (edit) {
        GetExtent(view, true);
        BVProject* document = GetDocument();
        if (document) document->SelectCommandInView(icon, 0, GetTopFlowline(), true);
        // A cancelled dialog undoes the insertion. DeleteCommand destroys the icon, so null is
        // returned instead of a dangling pointer.
        if (!icon->EditProperties(document, true, {x, y})) {
            ClearSelection();
            DeleteCommand(icon);
            GetExtent(view, true);
            if (document) document->RefreshViewsOf(this);
            return nullptr;
        }
    }
    return icon;
}

bool BVFlowline::MoveSelectionAfter(BVCommand* target) {
    if (!target) target = m_focused;
    if (!target) return false;
    if (RefuseEdit()) return false;
    std::vector<BVCommand*> moving;
    ListSelected(&moving, nullptr, 0);
    // Every icon is checked before the first one moves, so a refusal leaves the flowchart as it
    // was. A target inside a moving icon would put that icon into its own branch.
    for (BVCommand* icon : moving) {
        if (icon == target || icon->ContainsCommand(target)) return false;
    }
    BVFlowline* into = target->GetFlowline();
    if (!into) return false;
    // As in PasteCommands, going from back to front after a fixed target keeps the icons in order.
    while (!moving.empty()) {
        BVCommand* icon = moving.back();
        moving.pop_back();
        if (BVFlowline* from = icon->GetFlowline()) from->RemoveCommand(icon);
        into->InsertCommand(icon, target);
        icon->SetFlag(kFlagModified, true, 0);
    }
    return true;
}

bool BVFlowline::DeleteCommand(BVCommand* icon) {
    if (!icon) return false;
    // The focus, the selection and the waiting deselect are cleared while the icon still exists
    // with its branches, since ContainsCommand has to search them.
    if (m_focused && (m_focused == icon || icon->ContainsCommand(m_focused))) SetFocusedCommand(nullptr);
    // The selection must not keep the icon or anything inside it.
    std::erase_if(m_selection, [&](BVCommand* s) { return s == icon || icon->ContainsCommand(s); });
    if (m_pendingDeselect && (m_pendingDeselect == icon || icon->ContainsCommand(m_pendingDeselect)))
        m_pendingDeselect = nullptr;
    // Removing the icon from its flowline takes it and its branches' icons out of the id map. An
    // icon in no flowline is simply deleted.
    if (BVFlowline* from = icon->GetFlowline()) from->RemoveCommand(icon);
    delete icon;
    return true;
}

bool BVFlowline::DeleteSelected() {
    if (RefuseEdit()) return false;
    if (m_selection.empty()) return false;
    std::vector<BVCommand*> icons;
    // The list holds only outermost icons, so deleting one does not destroy another that is still
    // to come.
    ListSelected(&icons, nullptr, 0);
    // Runs before the deletions, because it calls SetSelected on each selected icon.
    ClearSelection();
    for (BVCommand* icon : icons) DeleteCommand(icon);
    return true;
}

// --- Breakpoints, bookmarks and annotations ------------------------------------------------------------

void BVFlowline::ToggleFlag(int flag, const BVHitInfo& hit) {
    for (BVCommand* icon : m_selection) {
        // Part 1 is used only for the icon under the pointer when its bottom was hit; the other
        // selected icons toggle part 0. Each flag flips by itself, so a mixed selection stays
        // mixed.
        const int part = icon == hit.icon && hit.isBottom ? 1 : 0;
        icon->SetFlag(flag, !icon->GetFlag(flag, part), part);
    }
}

void BVFlowline::ToggleBreakpoints(const BVHitInfo& hit) {
    ToggleFlag(kFlagBreakpoint, hit);
}

void BVFlowline::ToggleBookmarks(const BVHitInfo& hit) {
    ToggleFlag(kFlagBookmark, hit);
}

void BVFlowline::MoveSelectedAnnotations(BVPoint delta, std::uint32_t stamp) {
    for (BVCommand* icon : m_selection) {
        BVPoint pos = icon->GetAnnotationPos();
        pos.x += delta.x;
        pos.y += delta.y;
        const auto b = icon->GetAnnotationBounds();  // {min x, max y, max x, min y}
        // The position is held within the bounds: with x from 10 to 50, an annotation at 45 moved
        // by 20 would reach 65 and stops at 50.
        if (pos.x < b[0]) pos.x = b[0];
        if (pos.x >= b[2]) pos.x = b[2];
        if (pos.y < b[3]) pos.y = b[3];
        if (pos.y >= b[1]) pos.y = b[1];
        icon->SetAnnotationPos(pos);
        SetLayoutStamp(icon, stamp);
    }
}

void BVFlowline::ResizeSelectedAnnotations(BVPoint delta, std::uint32_t stamp) {
    for (BVCommand* icon : m_selection) {
        const BVViewRecord& natural = icon->GetViewRecord(1);
        // The view record holds the height negated, so the sign is turned to compare it with the
        // size.
        const std::int32_t naturalW = natural.annotationWidth, naturalH = -natural.annotationNegHeight;
        BVPoint size = icon->GetAnnotationSize(true);
        // A stored 0 means the natural size, so it is replaced by the real measure before the
        // change is added.
        if (size.x == 0) size.x = naturalW;
        if (size.y == 0) size.y = naturalH;
        size.x += delta.x;
        size.y += delta.y;
        // With a natural width of 100, a stored 0 changed by -30 gives 70, and a further +40 gives
        // 110, which is stored as 0 again. Widths of 1 or less become 1, so shrinking never yields
        // the 0 that stands for natural size.
        if (size.x <= 1)
            size.x = 1;
        else if (size.x >= naturalW)
            size.x = 0;
        if (size.y <= 1)
            size.y = 1;
        else if (size.y >= naturalH)
            size.y = 0;
        // An annotation shrunk to 1 by 1 is switched off, and any larger size in either direction
        // switches it on again.
        icon->SetFlag(kFlagAnnotationShown, !(size.x == 1 && size.y == 1), 0);
        icon->SetAnnotationSize(size);
        SetLayoutStamp(icon, stamp);
    }
}
