/*
 * Shows a table of expression and code editors under a header whose column borders can be dragged.
 * Cells are stored by column, and a CellPos packs the column into the high 16 bits and the row
 * into the low 16. Their windows are children of an area window below the header, which passes
 * navigation keys up to the grid. Changes of rows, size or column widths go through
 * UpdateScrollBar, which works out how many rows don't fit and has LayoutRow place the cells
 * again. Call Create first, then set context and browse styles, then add columns, and rows last,
 * because cells take their settings when they are made.
 */
#include "model/ui/CSyntaxGrid.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CQVSyntaxControl.h"
#include "platform/ui/WindowTools.h"

namespace {

// While a border is dragged, both neighbours must stay wider than the first value; the second is
// how far from a border, on either side, the mouse still grabs it.
constexpr int kMinColumnWidth = 32;
constexpr int kBorderReach = 8;

// Clearing the lowest bit of each channel lets all three be averaged in one addition: a carry
// lands in a cleared bit and the halving brings it back. 0xFF and 0x01 give (0xFE + 0x00) / 2 =
// 0x7F.
wxColour Average(const wxColour& a, const wxColour& b) {
    const COLORREF x = ToColorRef(a), y = ToColorRef(b);
    const COLORREF m = ((x & 0xFEFEFE) + (y & 0xFEFEFE)) / 2;
    return wxColour(m & 0xFF, (m >> 8) & 0xFF, (m >> 16) & 0xFF);
}

}  // namespace

// The parent of the cells: Tab, Enter, Up and Down go on to the grid.
class CSyntaxGrid::AreaClass : public wxWindow {
public:
    // wxWANTS_CHARS lets the window receive Tab and Enter itself instead of losing them to dialog
    // navigation.
    explicit AreaClass(CSyntaxGrid* grid)
        : wxWindow(grid, kAreaId, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxBORDER_NONE | wxWANTS_CHARS) {
        Bind(wxEVT_KEY_DOWN, [grid](wxKeyEvent& key) {
            if (!ForwardNavigationKey(grid, key)) key.Skip();
        });
    }
};

CSyntaxGrid::CSyntaxGrid() = default;

// This drops the records alone; the cell windows are children of the area and are destroyed with
// it.
CSyntaxGrid::~CSyntaxGrid() {
    m_columns.clear();
}

bool CSyntaxGrid::Create(wxWindow* parent, int id, long, const wxRect& rect) {
    m_headerFont = wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma");
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(),
                          wxBORDER_SIMPLE | wxCLIP_CHILDREN | wxWANTS_CHARS))
        return false;
    // With this style the system erases nothing, so OnPaint has to fill the whole background
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_rowHeight = GetTextExtent("ABC").y + 2;
    m_area = new AreaClass(this);
    m_area->SetSize(rect.GetSize());
    m_scrollBar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    m_scrollBar->Hide();
    // When the capture ends through this callback, the drag ends too, so no column stays stuck to
    // the mouse.
    m_capture = std::make_unique<plat::ui::MouseCapture>(*this, [this] { m_resizing = -1; });
    // LayoutRow and UpdateScrollBar do nothing before this is set, as they need the area and the
    // scroll bar.
    m_created = true;

    Bind(wxEVT_PAINT, &CSyntaxGrid::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        const wxSize client = GetClientSize();
        UpdateScrollBar(true, &client);
        Refresh();
        event.Skip();
    });
    Bind(wxEVT_KEY_DOWN, &CSyntaxGrid::OnKey, this);
    Bind(wxEVT_SET_FOCUS, &CSyntaxGrid::OnFocus, this);
    for (auto type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION, wxEVT_LEAVE_WINDOW})
        Bind(type, &CSyntaxGrid::OnMouse, this);
    auto wheel = [this](wxMouseEvent& event) {
        if (m_hiddenRows > 0) ScrollGrid(event.GetWheelRotation() < 0 ? Scroll::LineDown : Scroll::LineUp);
    };
    Bind(wxEVT_MOUSEWHEEL, wheel);
    m_area->Bind(wxEVT_MOUSEWHEEL, wheel);
    // A click on bare area gives the grid the focus, and OnFocus passes it on to a cell.
    m_area->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { SetFocus(); });
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { SetFocus(); }, kFocusCommandId);
    const std::pair<wxEventTypeTag<wxScrollEvent>, Scroll> scrolls[] = {
        {wxEVT_SCROLL_LINEUP, Scroll::LineUp},    {wxEVT_SCROLL_LINEDOWN, Scroll::LineDown},
        {wxEVT_SCROLL_PAGEUP, Scroll::PageUp},    {wxEVT_SCROLL_PAGEDOWN, Scroll::PageDown},
        {wxEVT_SCROLL_THUMBTRACK, Scroll::Thumb}, {wxEVT_SCROLL_THUMBRELEASE, Scroll::Thumb},
        {wxEVT_SCROLL_TOP, Scroll::Top},          {wxEVT_SCROLL_BOTTOM, Scroll::Bottom},
    };
    for (const auto& [type, request] : scrolls)
        m_scrollBar->Bind(
            type, [this, request = request](wxScrollEvent& event) { ScrollGrid(request, event.GetPosition()); });
    // Forced, because the hidden row count is still unchanged and the first layout would otherwise
    // be skipped.
    UpdateScrollBar(true);
    return true;
}

bool CSyntaxGrid::CreateOver(wxWindow* parent, int id, long style, wxWindow* placeholder) {
    if (!placeholder) return false;
    if (!Create(parent, id, style, plat::ui::PlaceholderRect(*placeholder))) return false;
    // The tab stop is read before the grid takes over the placeholder's place.
    m_tabStop = placeholder->AcceptsFocusFromKeyboard();
    plat::ui::TakePlaceholderPlace(*this, *placeholder);
    return true;
}

// Refused with -1 once there are rows, because every column must hold the same number of cells.
// The default browse style is taken as it stands now, so a later default does not reach this
// column.
int CSyntaxGrid::AddColumn(int width, const std::wstring& title, int flags) {
    if (GetRowCount() > 0) return -1;
    Column column;
    column.title = title;
    column.flags = flags;
    column.width = width;
    column.browseStyle = m_defaultBrowseStyle;
    m_columns.push_back(std::move(column));
    // A true result means that everything has been laid out and repainted already.
    if (!UpdateScrollBar(false)) Refresh();
    return GetColumnCount() - 1;
}

// The first column speaks for all, since AddRow and RemoveRow change every column alike.
int CSyntaxGrid::GetRowCount() const {
    return m_columns.empty() ? 0 : static_cast<int>(m_columns[0].cells.size());
}

int CSyntaxGrid::GetColumnWidth(int column) const {
    return column >= 0 && column < GetColumnCount() ? m_columns[static_cast<size_t>(column)].width : 0;
}

// Every column gets its cell before LayoutRow runs, as that indexes all of them. A row added
// before Create gets no windows, because later layouts only move existing ones. Without columns
// nothing is stored and 0 is returned.
int CSyntaxGrid::AddRow() {
    const int row = GetRowCount();
    for (Column& column : m_columns) {
        Cell cell;
        cell.flags = column.flags;
        cell.validatorIndex = column.validatorIndex;
        cell.browseStyle = column.browseStyle;
        column.cells.push_back(cell);
    }
    LayoutRow(row, true);
    UpdateScrollBar(false);
    return row;
}

// The windows go first, while their positions still name the right cells. Erasing then moves the
// rows below up by one, so positions held by callers for those rows change meaning.
void CSyntaxGrid::RemoveRow(int row) {
    if (row < 0 || row >= GetRowCount()) return;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        Cell& cell = m_columns[c].cells[static_cast<size_t>(row)];
        if (cell.window) DestroyCell((static_cast<CellPos>(c) << 16) | static_cast<CellPos>(row), cell.window);
        cell.window = nullptr;
    }
    for (Column& column : m_columns) column.cells.erase(column.cells.begin() + row);
    if (!UpdateScrollBar(false)) Refresh();
}

// Removes from the end, so the remaining rows keep their numbers. A negative count acts as 0 and
// empties the grid.
void CSyntaxGrid::RemoveRowsFrom(int count) {
    while (GetRowCount() > std::max(count, 0)) RemoveRow(GetRowCount() - 1);
}

// Row 2 in column 1 gives 0x00010002. The position is written even if the result is false, so test
// the result before using it; -1 becomes 65535 in its half.
bool CSyntaxGrid::MakeCellPos(int row, int column, CellPos& pos) const {
    pos = (static_cast<CellPos>(column & 0xFFFF) << 16) | static_cast<CellPos>(row & 0xFFFF);
    return row >= 0 && column >= 0 && column < GetColumnCount() && row < GetRowCount();
}

bool CSyntaxGrid::OffsetCellPos(int rowDelta, int columnDelta, CellPos& pos) const {
    return MakeCellPos(RowOf(pos) + rowDelta, ColumnOf(pos) + columnDelta, pos);
}

bool CSyntaxGrid::SetCellColumn(int column, CellPos& pos) const {
    return MakeCellPos(RowOf(pos), column, pos);
}

bool CSyntaxGrid::SetCellRow(int row, CellPos& pos) const {
    return MakeCellPos(row, ColumnOf(pos), pos);
}

// The pointer holds only until a row is added or removed, since that may move the cells in memory.
const CSyntaxGrid::Cell* CSyntaxGrid::CellAt(CellPos pos) const {
    const int row = RowOf(pos), column = ColumnOf(pos);
    if (column >= GetColumnCount() || row >= GetRowCount()) return nullptr;
    return &m_columns[static_cast<size_t>(column)].cells[static_cast<size_t>(row)];
}

CSyntaxGrid::Cell* CSyntaxGrid::CellAt(CellPos pos) {
    return const_cast<Cell*>(static_cast<const CSyntaxGrid*>(this)->CellAt(pos));
}

wxWindow* CSyntaxGrid::GetCellWindow(CellPos pos) const {
    const Cell* cell = CellAt(pos);
    return cell ? cell->window : nullptr;
}

wxWindow* CSyntaxGrid::GetArea() const {
    return m_area;
}

// The window holds the current text, so a cell without a window reads as empty.
std::wstring CSyntaxGrid::GetCellText(CellPos pos) const {
    const Cell* cell = CellAt(pos);
    if (!cell || !cell->window) return {};
    return GetCellWindowText(pos, cell->window);
}

void CSyntaxGrid::SetCellText(CellPos pos, const std::wstring& text) {
    Cell* cell = CellAt(pos);
    if (cell && cell->window) SetCellWindowText(pos, cell->window, text);
}

void CSyntaxGrid::SetCellTooltip(CellPos pos, const std::wstring& text) {
    if (!CellAt(pos)) return;
    if (CSyntaxControl* editor = GetCellEditor(pos)) editor->SetTooltip(text);
}

// Scrolls first, because LayoutRow hides cells outside the area and a hidden window can't take the
// focus. A combo passes the focus to its inner editor.
void CSyntaxGrid::FocusCell(CellPos pos) {
    Cell* cell = CellAt(pos);
    if (!cell || !cell->window) return;
    EnsureRowVisible(RowOf(pos));
    if (CSyntaxControl* editor = GetCellEditor(pos))
        editor->SetFocus();
    else
        cell->window->SetFocus();
}

// The index is stored in any case, but it reaches the editor only in a validated column and only
// if the editor is an expression editor.
void CSyntaxGrid::SetCellValidator(CellPos pos, int index) {
    Cell* cell = CellAt(pos);
    if (!cell) return;
    cell->validatorIndex = index;
    if (m_columns[static_cast<size_t>(ColumnOf(pos))].flags & kValidated)
        if (auto* editor = dynamic_cast<CQVSyntaxControl*>(GetCellEditor(pos)))
            editor->SetValidator(m_validators, index);
}

// Cells that exist already keep their old context; CreateCell hands these values to new ones.
void CSyntaxGrid::SetContext(const wchar_t* prefix, BVFlowline* macro) {
    m_prefix = prefix ? prefix : L"";
    m_macro = macro;
}

void CSyntaxGrid::AddBrowseStyle(const BrowseStyle& style, bool makeDefault) {
    // The size before the insertion is the index the new style will get, so this must come before
    // push_back. The grid stores a clone, not the caller's object.
    if (makeDefault) m_defaultBrowseStyle = static_cast<int>(m_browseStyles.size());
    m_browseStyles.push_back(style.Clone());
}

void CSyntaxGrid::EnableGrid(bool enabled) {
    Enable(enabled);
    Refresh();
}

// Returns null if the window is not of the expected class; callers then work with the window
// itself. CreateCell can't use this for the cell it is building, as the window is not yet stored.
CSyntaxControl* CSyntaxGrid::GetCellEditor(CellPos pos) const {
    const Cell* cell = CellAt(pos);
    if (!cell || !cell->window) return nullptr;
    const int flags = m_columns[static_cast<size_t>(ColumnOf(pos))].flags;
    if (flags & (kBrowseCombo | kCombo)) {
        auto* combo = dynamic_cast<CQVSyntaxCombobox*>(cell->window);
        return combo ? combo->GetEditor() : nullptr;
    }
    return dynamic_cast<CSyntaxControl*>(cell->window);
}

void CSyntaxGrid::FlatLook(CSyntaxControl& editor) {
    editor.Enable(false);
    // The old border bits are cleared first, because border styles exclude one another.
    editor.SetWindowStyleFlag((editor.GetWindowStyleFlag() & ~wxBORDER_MASK) | wxBORDER_NONE);
    editor.SetAllBackgrounds(ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE)));
}

// The kind is decided in order: C code, then combo, then plain expression. rect and flags are also
// results: LayoutRow stores the altered flags and keeps the change of rect as an offset for later
// layouts.
wxWindow* CSyntaxGrid::CreateCell(wxWindow* parent, CellPos pos, wxRect& rect, int& flags, const std::wstring& text) {
    const int id = wxID_ANY;
    const bool disabled = flags & kDisabled;
    wxWindow* window = nullptr;
    CSyntaxControl* editor = nullptr;
    const Cell* cell = CellAt(pos);
    if ((flags & kKindMask) == kKindCCode) {
        flags &= ~kBrowseCombo;
        auto* code = new CSyntaxControl;
        code->Create(parent, id, nullptr, false);
        code->MoveTo(rect);
        code->SetText(text);
        if (disabled) FlatLook(*code);
        window = editor = code;
    } else if (flags & (kBrowseCombo | kCombo)) {
        // One pixel more above and below fills the two-pixel gap between rows: a box of 15 becomes
        // 17, the full row step.
        rect.Inflate(0, 1);
        CQVSyntaxCombobox* combo = nullptr;
        if ((flags & kBrowseCombo) && m_browseMaker) {
            std::vector<const BrowseStyle*> styles;
            for (const auto& style : m_browseStyles) styles.push_back(style.get());
            combo = m_browseMaker->CreateBrowseCombo(parent, id, rect, styles, cell ? cell->browseStyle : -1);
        }
        // Used for plain combos, and for browse combos when there is no maker or it returns null.
        if (!combo) {
            combo = new CQVSyntaxCombobox;
            combo->Create(parent, id, false, rect);
        }
        combo->SetText(text);
        if (disabled) combo->Enable(false);
        window = combo;
        editor = combo->GetEditor();
    } else {
        auto* expression = new CQVSyntaxControl;
        expression->CreateExpressionEditor(parent, id, nullptr, false);
        // Switched off before the text is set, so a disabled cell is styled without token colours.
        if (disabled) expression->SetColouring(false);
        expression->MoveTo(rect);
        expression->SetText(text);
        // A disabled cell keeps the plain box. An enabled one reports a taller box, which takes
        // effect when LayoutRow applies the offsets.
        if (disabled)
            FlatLook(*expression);
        else
            rect.Inflate(0, 1);
        window = editor = expression;
    }
    // This covers combo editors as well. A C code editor fails the cast and gets no context, marks
    // or validator.
    if (auto* expression = dynamic_cast<CQVSyntaxControl*>(editor)) {
        if ((flags & kKindMask) == kKindContext)
            expression->SetContext(m_prefix.c_str(), m_macro);
        else
            expression->SetContext(nullptr, nullptr);
        if (flags & kMarkErrors) expression->SetMarkErrors(true);
        if (flags & kValidated) expression->SetValidator(m_validators, cell ? cell->validatorIndex : 0);
    }
    if (editor && !(flags & kMultiLine)) editor->SetSingleLine(true);
    return window;
}

void CSyntaxGrid::DestroyCell(CellPos, wxWindow* window) {
    if (!window) return;
    window->Hide();
    window->Destroy();
}

// A window without an editor shows the text as its label, and GetCellWindowText reads it back the
// same way.
void CSyntaxGrid::SetCellWindowText(CellPos pos, wxWindow* window, const std::wstring& text) {
    if (CSyntaxControl* editor = GetCellEditor(pos))
        editor->SetText(text);
    else
        window->SetLabel(text);
}

std::wstring CSyntaxGrid::GetCellWindowText(CellPos pos, wxWindow* window) const {
    if (CSyntaxControl* editor = GetCellEditor(pos)) return editor->GetText();
    return window->GetLabel().ToStdWstring();
}

void CSyntaxGrid::EnableCellWindow(CellPos, wxWindow* window, bool enabled) {
    window->Enable(enabled);
}

void CSyntaxGrid::LayoutRow(int row, bool create) {
    if (!m_created) return;
    const int scroll = m_hiddenRows > 0 ? m_scrollPos : 0;
    // The scroll position counts tenths of a row. With a row height of 15, and so a step of 17,
    // position 15 puts row 3 at (3 - 1.5) * 17 = 25.5, cut to 25.
    const int top = static_cast<int>((row - scroll / 10.0) * (m_rowHeight + 2));
    const int bottom = top + m_rowHeight;
    const int areaRight = m_areaRect.width;
    int left = 0;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        Column& column = m_columns[c];
        int right = left + column.width;
        // The last column is stretched to the right edge on screen only; its stored width stays as
        // it is.
        if (c + 1 == m_columns.size() && left < areaRight) right = areaRight;
        Cell& cell = column.cells[static_cast<size_t>(row)];
        const CellPos pos = (static_cast<CellPos>(c) << 16) | static_cast<CellPos>(row);
        // A wxRect made from two points includes both, hence the -1 on the right and bottom.
        const wxRect box(wxPoint(left, top), wxPoint(right - 1, bottom - 1));
        if (create) {
            wxRect out = box;
            int flags = cell.flags;
            cell.window = CreateCell(m_area, pos, out, flags, cell.text);
            cell.flags = flags;
            // Keeps how far CreateCell moved each edge, so that later layouts can repeat it from a
            // new box. An enabled combo gives 0, -1, 0, 1.
            cell.adjust[0] = out.GetLeft() - box.GetLeft();
            cell.adjust[1] = out.GetTop() - box.GetTop();
            cell.adjust[2] = out.GetRight() - box.GetRight();
            cell.adjust[3] = out.GetBottom() - box.GetBottom();
        }
        if (cell.window) {
            const wxRect placed(wxPoint(box.GetLeft() + cell.adjust[0], box.GetTop() + cell.adjust[1]),
                                wxPoint(box.GetRight() + cell.adjust[2], box.GetBottom() + cell.adjust[3]));
            cell.window->SetSize(placed);
            // Rows partly in view stay shown and are clipped by the area window.
            const bool outside = top > m_areaRect.height || bottom < 0;
            cell.window->Show(!outside);
        }
        left = right;
    }
}

void CSyntaxGrid::LayoutAllRows() {
    for (int row = 0; row < GetRowCount(); ++row) LayoutRow(row, false);
    Refresh();
    // Paints at once rather than with the next paint event, so the header and cells keep up with
    // scrolling.
    Update();
}

// Returns true only if the rows were laid out and repainted; on false, callers that changed
// something visible refresh on their own. The size handler passes the client size in.
bool CSyntaxGrid::UpdateScrollBar(bool forced, const wxSize* size) {
    if (!m_created) return false;
    const wxSize client = size ? *size : GetClientSize();
    const int areaHeight = std::max(0, client.y - (m_rowHeight + 1));
    // The last row needs no gap below it, hence the + 2. With a client height of 120 and a row
    // height of 15, the area is 104 high and (104 + 2) / 17 = 6 rows fit; of 8 rows, 2 are hidden.
    const int visible = (areaHeight + 2) / (m_rowHeight + 2);
    const int rows = GetRowCount();
    const int hidden = visible < rows ? rows - visible : 0;
    const int barWidth = hidden > 0 ? m_scrollBar->GetBestSize().x : 0;
    m_areaRect = wxRect(0, 0, std::max(0, client.x - barWidth), areaHeight);
    m_area->SetSize(0, m_rowHeight + 1, m_areaRect.width, m_areaRect.height);
    // The area has its new size by now even if no new layout follows. A caller that changed widths
    // must force one, since the hidden count may be the same.
    if (hidden == m_hiddenRows && !forced) return false;
    m_hiddenRows = hidden;
    if (hidden > 0) {
        // Removing rows can leave the old position beyond the new end.
        m_scrollPos = std::clamp(m_scrollPos, 0, hidden * 10);
        // The largest position is the range less the thumb size, so the + 1 makes hidden * 10
        // reachable: 2 hidden rows give 0 to 20.
        m_scrollBar->SetScrollbar(m_scrollPos, 1, hidden * 10 + 1, 1);
        m_scrollBar->SetSize(client.x - barWidth, m_rowHeight + 1, barWidth, areaHeight);
        m_scrollBar->Show();
    } else {
        m_scrollPos = 0;
        m_scrollBar->Hide();
    }
    LayoutAllRows();
    return true;
}

// Each change of position ends here, where it is limited to the valid range, so callers may pass
// values beyond either end.
void CSyntaxGrid::SetScrollPos(int pos) {
    m_scrollPos = std::clamp(pos, 0, m_hiddenRows * 10);
    if (m_hiddenRows > 0) m_scrollBar->SetThumbPosition(m_scrollPos);
    LayoutAllRows();
}

void CSyntaxGrid::ScrollGrid(Scroll request, int thumb) {
    // With every row in view there is nothing to scroll, and the thumb value is ignored.
    if (m_hiddenRows <= 0) return;
    switch (request) {
        case Scroll::LineUp:
        case Scroll::PageUp:
            SetScrollPos(m_scrollPos - 1);
            break;
        case Scroll::LineDown:
        case Scroll::PageDown:
            SetScrollPos(m_scrollPos + 1);
            break;
        case Scroll::Thumb:
            SetScrollPos(thumb);
            break;
        case Scroll::Top:
            SetScrollPos(0);
            break;
        case Scroll::Bottom:
            SetScrollPos(m_hiddenRows * 10);
            break;
    }
}

// Puts the row near the middle, even if it was in view already. An area of 104 with rows of 15
// gives n = 6, so row 5 makes row 2 the first (position 20), while rows up to 3 scroll to the top.
// SetScrollPos limits the result near the end.
void CSyntaxGrid::EnsureRowVisible(int row) {
    if (m_hiddenRows <= 0 || m_rowHeight == 0) return;
    const int n = m_areaRect.height / m_rowHeight;
    int first = 0;
    if (n > 1 && row > n / 2)
        first = row - n / 2;
    else if (n <= 1)
        first = row;
    SetScrollPos(first * 10);
}

// Climbs from the focused window towards the grid, because the focus may sit in an editor inside a
// combo rather than in the cell window itself. pos is left alone if no cell is found.
bool CSyntaxGrid::FindFocusCell(CellPos& pos) const {
    for (wxWindow* w = wxWindow::FindFocus(); w && w != this; w = w->GetParent()) {
        for (size_t c = 0; c < m_columns.size(); ++c)
            for (size_t r = 0; r < m_columns[c].cells.size(); ++r)
                if (m_columns[c].cells[r].window == w) {
                    pos = (static_cast<CellPos>(c) << 16) | static_cast<CellPos>(r);
                    return true;
                }
    }
    return false;
}

// Moves the focus within the same column. Tab wraps from the last row to the first, while Up and
// Down stop at the ends.
void CSyntaxGrid::OnKey(wxKeyEvent& key) {
    CellPos pos = 0;
    if (!FindFocusCell(pos)) return;
    const int row = RowOf(pos), rows = GetRowCount();
    int target = -1;
    switch (key.GetKeyCode()) {
        case WXK_TAB:
            target = row + 1 < rows ? row + 1 : 0;
            break;
        case WXK_UP:
            if (row > 0) target = row - 1;
            break;
        case WXK_DOWN:
            if (row + 1 < rows) target = row + 1;
            break;
        default:
            return;
    }
    if (target < 0) return;
    SetCellRow(target, pos);
    if (wxWindow* window = GetCellWindow(pos)) {
        window->SetFocus();
        EnsureRowVisible(target);
    }
}

// The grid does not keep the focus if it can help it: the first enabled cell with an editor gets
// it, searched column by column from the top. If there is none, the focus stays here.
void CSyntaxGrid::OnFocus(wxFocusEvent&) {
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].flags & kDisabled) continue;
        for (size_t r = 0; r < m_columns[c].cells.size(); ++r) {
            const CellPos pos = (static_cast<CellPos>(c) << 16) | static_cast<CellPos>(r);
            if ((m_columns[c].cells[r].flags & kDisabled) || !GetCellEditor(pos)) continue;
            FocusCell(pos);
            return;
        }
    }
}

// Returns the column left of the border, or -1. Widths 100, 50 and 80 put borders at 102 and 152,
// so x = 95 finds column 0 and x = 160 finds column 1. The last column has no neighbour to trade
// width with and is left out. Where two ranges overlap, the later column wins.
int CSyntaxGrid::HitTestColumnEdge(int x, int y) const {
    if (y < 0 || y >= m_rowHeight + 1) return -1;
    int found = -1, sum = 0;
    for (int i = 0; i + 1 < GetColumnCount(); ++i) {
        const int left = i == 0 ? 0 : sum + 2;
        sum += m_columns[static_cast<size_t>(i)].width;
        const int border = sum + 2;
        if (std::abs(x - border) <= kBorderReach && x >= left) found = i;
    }
    return found;
}

void CSyntaxGrid::OnMouse(wxMouseEvent& event) {
    const int x = event.GetX(), y = event.GetY();
    if (event.ButtonDown()) {
        SetFocus();
        // Any button press ends a drag in progress; a left press may then start a new one.
        if (m_resizing >= 0) {
            m_resizing = -1;
            m_capture->Release();
        }
        if (event.LeftDown()) {
            const int edge = HitTestColumnEdge(x, y);
            if (edge >= 0) {
                m_capture->Capture();
                m_resizing = edge;
            }
        }
    } else if (event.ButtonUp()) {
        SetFocus();
        if (m_resizing >= 0) {
            m_resizing = -1;
            m_capture->Release();
        }
    } else if (event.Moving() || event.Dragging()) {
        if (m_resizing >= 0 && m_resizing + 1 < GetColumnCount()) {
            const int dx = x - m_lastX;
            Column& column = m_columns[static_cast<size_t>(m_resizing)];
            Column& next = m_columns[static_cast<size_t>(m_resizing + 1)];
            int nextHeader = next.width;
            // The last column is drawn up to the client edge, so its shown width is tested, not
            // the stored one. With widths 100 and 50 in a client width of 300, that is 300 - 102 =
            // 198.
            if (m_resizing + 2 == GetColumnCount()) {
                int left = 2;
                for (int i = 0; i <= m_resizing; ++i) left += m_columns[static_cast<size_t>(i)].width;
                nextHeader = GetClientSize().x - left;
            }
            if (column.width + dx > kMinColumnWidth && nextHeader - dx > kMinColumnWidth) {
                // What one column gains the other loses, so the sum of the stored widths stays the
                // same and the borders further right don't move.
                column.width += dx;
                next.width -= dx;
                // Forced, since a change of width leaves the hidden row count as it was.
                UpdateScrollBar(true);
            }
        } else {
            SetCursor(wxCursor(HitTestColumnEdge(x, y) >= 0 ? wxCURSOR_SIZEWE : wxCURSOR_ARROW));
        }
    }
    // Kept for every mouse event, so the first step of a drag is measured from the press.
    m_lastX = x;
    m_lastY = y;
}

// Paints the background and the header; the cells are child windows and draw themselves.
void CSyntaxGrid::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE);
    const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
    const wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    dc.SetFont(m_headerFont);
    dc.SetTextForeground(wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_WINDOWTEXT : wxSYS_COLOUR_GRAYTEXT));
    dc.SetTextBackground(face);
    const int clientRight = GetClientSize().x;
    int x = 0;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        // The first header is two pixels wider, which matches the + 2 in HitTestColumnEdge.
        int right = x + m_columns[c].width + (c == 0 ? 2 : 0);
        if (c + 1 == m_columns.size() && x < clientRight) right = clientRight;
        wxRect box(wxPoint(x, 0), wxPoint(right - 1, m_rowHeight));
        auto frame = [&dc](const wxRect& r, const wxColour& topLeft, const wxColour& bottomRight) {
            dc.SetPen(wxPen(topLeft));
            dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
            dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
            dc.SetPen(wxPen(bottomRight));
            dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
            // DrawLine leaves out its end point, so the line runs one pixel further to cover the
            // corner.
            dc.DrawLine(r.GetRight(), r.GetBottom(), r.GetLeft() - 1, r.GetBottom());
        };
        // Two nested frames give a raised look: full colours outside, colours blended with the
        // face inside. Each Deflate moves in by one pixel.
        frame(box, light, dark);
        box.Deflate(1);
        frame(box, Average(face, light), Average(face, dark));
        box.Deflate(1);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(face));
        dc.DrawRectangle(box);
        // Measured with the font of the dc, so the header font must be selected before this.
        const wxString title = wxControl::Ellipsize(m_columns[c].title, dc, wxELLIPSIZE_END, box.width);
        dc.DrawLabel(title, box, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
        x = right;
    }
}
