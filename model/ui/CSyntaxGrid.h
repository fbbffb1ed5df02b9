#pragma once
// A table of editors: a header row of column titles and one row of cell windows per entry,
// each cell an expression editor, a C code editor or an expression combo box. The grid lays
// the cells out, scrolls them vertically in tenths of a row, lets the user drag column
// borders in the header, and moves the focus between rows.
#include <wx/font.h>
#include <wx/window.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/ui/DialogKeys.h"

class BVFlowline;
class CSyntaxControl;
class CQVSyntaxCombobox;
class ValidatorList;
class wxScrollBar;

namespace plat::ui {
class MouseCapture;
}

// What the grid needs of the explorer: its list styles (copied into the grid) and its
// name-picking combo, made for a browse cell with those styles.
class BrowseStyle {
public:
    virtual ~BrowseStyle() = default;
    virtual std::unique_ptr<BrowseStyle> Clone() const = 0;
};
class BrowseComboMaker {
public:
    virtual ~BrowseComboMaker() = default;
    // A combo created hidden as a cell of the grid (as CQVSyntaxCombobox::Create does), with
    // every style added and the one at index current made current.
    virtual CQVSyntaxCombobox* CreateBrowseCombo(wxWindow* parent, int id, const wxRect& rect,
                                                 const std::vector<const BrowseStyle*>& styles, int current) = 0;
};

class CSyntaxGrid : public wxWindow, public DialogTabStop {
public:
    using CellPos = std::uint32_t;  // row in the low 16 bits, column in the high 16 bits

    enum ColumnFlags : int {
        kKindMask = 0xFF,
        kKindContext = 1,
        kKindCCode = 2,
        kDisabled = 0x100,
        kMultiLine = 0x200,
        kCombo = 0x1000,
        kBrowseCombo = 0x2000,
        kMarkErrors = 0x4000,
        kValidated = 0x8000,
    };
    static constexpr int kAreaId = 4641;
    static constexpr int kFocusCommandId = 4642;

    class AreaClass;

    CSyntaxGrid();
    ~CSyntaxGrid() override;

    bool Create(wxWindow* parent, int id, long style, const wxRect& rect);
    bool CreateOver(wxWindow* parent, int id, long style, wxWindow* placeholder);

    int AddColumn(int width, const std::wstring& title, int flags);
    int AddRow();
    void RemoveRow(int row);
    void RemoveRowsFrom(int count);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    int GetRowCount() const;
    int GetColumnWidth(int column) const;

    bool MakeCellPos(int row, int column, CellPos& pos) const;
    bool OffsetCellPos(int rowDelta, int columnDelta, CellPos& pos) const;
    bool SetCellColumn(int column, CellPos& pos) const;
    bool SetCellRow(int row, CellPos& pos) const;
    static int RowOf(CellPos pos) { return static_cast<int>(pos & 0xFFFF); }
    static int ColumnOf(CellPos pos) { return static_cast<int>(pos >> 16); }

    std::wstring GetCellText(CellPos pos) const;
    void SetCellText(CellPos pos, const std::wstring& text);
    void SetCellTooltip(CellPos pos, const std::wstring& text);
    void FocusCell(CellPos pos);
    void SetValidatorList(ValidatorList* list) { m_validators = list; }
    void SetCellValidator(CellPos pos, int index);
    void SetContext(const wchar_t* prefix, BVFlowline* macro);
    void AddBrowseStyle(const BrowseStyle& style, bool makeDefault);
    void SetBrowseComboMaker(BrowseComboMaker* maker) { m_browseMaker = maker; }
    void EnableGrid(bool enabled);

    wxWindow* GetCellWindow(CellPos pos) const;
    // The platform's control id of a cell, row in the high half. wx window ids are limited to
    // 15 bits, so the cell windows carry wx ids of their own and this id is kept here.
    static int GetCellControlId(CellPos pos) { return RowOf(pos) * 65536 + ColumnOf(pos); }
    wxWindow* GetArea() const;
    int GetRowHeight() const { return m_rowHeight; }
    int GetHiddenRows() const { return m_hiddenRows; }
    int GetScrollPosition() const { return m_scrollPos; }
    int GetScrollRange() const { return m_hiddenRows * 10; }
    // Scroll requests as the scroll bar gives them: a unit is a tenth of a row.
    enum class Scroll { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom };
    void ScrollGrid(Scroll request, int thumb = 0);
    void EnsureRowVisible(int row);
    int HitTestColumnEdge(int x, int y) const;

    virtual CSyntaxControl* GetCellEditor(CellPos pos) const;
    virtual wxWindow* CreateCell(wxWindow* parent, CellPos pos, wxRect& rect, int& flags, const std::wstring& text);
    virtual void DestroyCell(CellPos pos, wxWindow* window);
    virtual void SetCellWindowText(CellPos pos, wxWindow* window, const std::wstring& text);
    virtual std::wstring GetCellWindowText(CellPos pos, wxWindow* window) const;
    virtual void EnableCellWindow(CellPos pos, wxWindow* window, bool enabled);

    bool IsTabStop() const override { return m_tabStop; }
    bool UpdateScrollBar(bool forced, const wxSize* size = nullptr);

private:
    struct Cell {
        wxWindow* window = nullptr;
        int flags = 0;
        std::wstring text;
        int adjust[4] = {0, 0, 0, 0};
        int validatorIndex = 0;
        int browseStyle = -1;
    };
    struct Column {
        std::wstring title;
        int flags = 0;
        int validatorIndex = 0;
        int width = 0;
        int browseStyle = -1;
        std::vector<Cell> cells;
    };

    const Cell* CellAt(CellPos pos) const;
    Cell* CellAt(CellPos pos);
    void LayoutRow(int row, bool create);
    void LayoutAllRows();
    void SetScrollPos(int pos);
    bool FindFocusCell(CellPos& pos) const;
    void OnKey(wxKeyEvent& key);
    void OnMouse(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnFocus(wxFocusEvent& event);
    void FlatLook(CSyntaxControl& editor);
    void DestroyAll();

    wxFont m_headerFont;
    AreaClass* m_area = nullptr;
    wxScrollBar* m_scrollBar = nullptr;
    wxRect m_areaRect;
    std::vector<Column> m_columns;
    ValidatorList* m_validators = nullptr;
    std::wstring m_prefix;
    BVFlowline* m_macro = nullptr;
    int m_rowHeight = 18;
    int m_hiddenRows = 0;
    int m_scrollPos = 0;
    bool m_created = false;
    bool m_tabStop = false;
    int m_resizing = -1;
    int m_lastX = 0, m_lastY = 0;
    int m_defaultBrowseStyle = -1;
    std::vector<std::unique_ptr<BrowseStyle>> m_browseStyles;
    BrowseComboMaker* m_browseMaker = nullptr;
    std::unique_ptr<plat::ui::MouseCapture> m_capture;
};
