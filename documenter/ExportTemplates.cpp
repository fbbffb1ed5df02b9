// The templates: predefined blocks of project data written through the output operations. In
// contents mode (the wizard's preview) they write their headings only.
#include "components/host/BVComponent.h"
#include "document/CBrevantoDoc.h"
#include "documenter/ExportData.h"
#include "documenter/ExportHost.h"
#include "model/BVFlowline.h"
#include "model/CodeBuffer.h"
#include "model/VarManager.h"
#include "model/VarValue.h"
#include "model/Variable.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/TextUtilities.h"
#include "targets/BVPICDevice.h"

namespace {

constexpr std::int32_t kIdleColour = 128;  // dark red: nothing in the program uses the name
// Selectors for GlobalsOfKind and GlobalTable. The three kinds do not overlap, and a global always
// falls into one of them.
enum GlobalKind { kPorts, kConstants, kVariables };

// Both modes of FlowchartPicture take their caption from here, so the preview and the report name
// the picture alike.
std::wstring FlowchartCaption() {
    return LanguageText(509) + L":" + LanguageText(33481);
}

}  // namespace

// --- Common pieces --------------------------------------------------------------------------

void ExportData::Heading(const std::wstring& text) {
    WriteStyled(text, kHeading3);
}

// The grey applies only while BeginTable runs. The former colour is put back straight after, so
// the text of the cells does not inherit it. The caller writes the rows and closes the table with
// EndTable.
void ExportData::GreyTable(int rows, int cells) {
    const std::int32_t old = SetColour(kGrey);
    BeginTable(rows, cells);
    SetColour(old);
}

void ExportData::HeaderCell(const std::wstring& text, int percent) {
    BeginCell(percent);
    WriteText(text);
    EndCell();
}

// The widths 20, 30 and 50 are repeated in VariableRow and in WriteReturnDetails. Change them
// together, or the header no longer lines up with the rows below it.
void ExportData::VariableHeaderRow() {
    BeginRow();
    HeaderCell(LanguageText(391), 20);
    HeaderCell(LanguageText(390), 30);
    HeaderCell(LanguageText(33438), 50);
    EndRow();
}

// A name in use is written with kNoColour; an idle one gets kIdleColour.
void ExportData::IdleName(const std::wstring& text, bool inUse, int percent) {
    BeginCell(percent);
    WriteStyled(text, kCodeText, inUse ? kNoColour : kIdleColour);
    EndCell();
}

// Whether the name is in use is looked up in the document by its qualified name, while the cell
// shows the result of GetName. Without a document the lookup is skipped and the name appears as
// idle.
void ExportData::VariableRow(Variable& variable) {
    BeginRow();
    BeginCell(20);
    WriteStyled(GetVarTypeText(variable.GetType(), 0), kCodeText);
    EndCell();
    const bool inUse = m_document && m_document->VariableExists(variable.GetQualifiedName());
    IdleName(variable.GetName(true), inUse, 30);
    BeginCell(50);
    WriteStyled(variable.GetDescription(), kCodeText);
    EndCell();
    EndRow();
}

// Sorts by two properties, with the port test first. A chip variable that is also constant is not
// a port: port is false for it, so it is listed under kConstants. The pointers still belong to
// m_globals, and a missing m_globals gives an empty list.
std::vector<Variable*> ExportData::GlobalsOfKind(int kind) {
    std::vector<Variable*> found;
    if (!m_globals) return found;
    for (size_t i = 0; i < m_globals->GetCount(); ++i) {
        Variable* v = m_globals->GetAt(i);
        const bool port = v->IsChipVariable() && !v->IsConstant();
        if ((kind == kPorts && port) || (kind == kConstants && !port && v->IsConstant()) ||
            (kind == kVariables && !port && !v->IsConstant()))
            found.push_back(v);
    }
    return found;
}

// Null locals are dropped here and count for neither list, so the size of the result is the true
// number of rows to write. Without a current macro the list is empty.
std::vector<Variable*> ExportData::LocalsOf(bool constants) {
    std::vector<Variable*> found;
    if (!m_macro) return found;
    for (int i = 0; i < m_macro->GetLocalCount(); ++i)
        if (Variable* v = m_macro->GetLocal(i); v && v->IsConstant() == constants) found.push_back(v);
    return found;
}

// --- General information --------------------------------------------------------------------

void ExportData::TemplateTable(const std::map<std::wstring, Template>& templates) {
    // No header row is written, so the row count is just the map's size. The map keeps its keys
    // sorted, which puts the templates in order of name.
    GreyTable(static_cast<int>(templates.size()), 2);
    for (const auto& [name, entry] : templates) {
        BeginRow();
        HeaderCell(name, 30);
        HeaderCell(entry.description, 70);
        EndRow();
    }
    EndTable();
    LineBreak();
}

// Writes the guide to the style format itself. The prose is fixed English, but the string and
// template tables are printed from the live maps, so a newly registered entry appears without a
// change here. The command table is kept by hand.
void ExportData::WriteGeneralInfo() {
    const auto plain = [this](const std::wstring& text) {
        WriteStyled(text, kPlain);
        LineBreak();
    };
    // The flag lets the last sample leave out its own break, so that only the LineBreak after it
    // ends the section.
    const auto code = [this](const std::wstring& text, bool lineBreak) {
        WriteStyled(text, kCodeText);
        if (lineBreak) LineBreak();
    };
    Heading(L"Overview");
    plain(L"The auto-documenter is XML style text providing some basic styling support.");
    plain(L"To provide access to Quorvane data, this tool uses pre-defined 'templates'.");
    LineBreak();
    plain(
        L"This documentation can be generated using the following complete auto-doc XML file, and saving it in "
        L"the Quorvane 'AutoDoc' directory will make it visible to Quorvane:");
    code(
        L"<?xml version=\"1.0\" ?>\n<root>\n  <info style=\"autodoc\" name=\"AutoDoc information\" />\n"
        L"  <page title=\"Auto-doc summary\">\n    <template name=\"general_info\" />\n  </page></root>\n",
        true);
    plain(L"Here is a basic 'hello world' program:");
    code(
        L"<?xml version=\"1.0\" ?>\n<root>\n  <info style=\"autodoc\" name=\"Hello world\" />\n"
        L"  <page title=\"A hello world program\">\n    <text text=\"Hello World, from $user\" />\n"
        L"  </page></root>\n",
        true);
    plain(
        L"The following commands strings and templates are supported in the auto documenter syntax. Any XML tags "
        L"that is not supported will be ignored.");

    Heading(L"Commands");
    WriteText(L"These commands may be used as XML tags throughout the text:");
    LineBreak();
    static const wchar_t* const kCommandRows[][3] = {
        {L"document", L"(title)", L"Starts the document (with children: page)"},
        {L"page", L"(title)", L"Starts a new page (with children)"},
        {L"title", L"(text) (size)", L"Adds a title, size 1-3, default 1 (smallest) - newline added after this"},
        {L"text", L"(text)", L"Adds text"},
        {L"code", L"(text)", L"Adds code-style text"},
        {L"macroloop", L"",
         L"Loop for all macros (with children) - provides access to macro specific templates and strings"},
        {L"macro", L"(name)",
         L"Do for named macro (with children) - provides access to macro specific templates and strings"},
        {L"table", L"(rows, cells) (border)", L"Start a table (with children: row)"},
        {L"row", L"", L"Start a table row (with children: cell)"},
        {L"cell", L"(width)", L"Start a table cell as a page of the table (with children)"},
        {L"template", L"(name)", L"Add a predefined block - see below for template names"},
        {L"image", L"(filename)", L"Loads and adds an image"},
        {L"link", L"(name)", L"Adds a link to the page 'name' in the document (with children: text)"},
        {L"br", L"", L"Adds a line break in the text"},
        {L"string", L"(name, value)",
         L"Creates or replaces a string in the string table, see below for predefined strings"},
    };
    // The 15 is the number of entries in kCommandRows and has to follow when a command is added or
    // removed.
    GreyTable(15, 3);
    for (const auto& row : kCommandRows) {
        BeginRow();
        HeaderCell(row[0], 20);
        HeaderCell(row[1], 20);
        HeaderCell(row[2], 60);
        EndRow();
    }
    EndTable();
    LineBreak();

    Heading(L"String Table");
    WriteText(L"These strings will be interpreted into the users native language:");
    LineBreak();
    GreyTable(static_cast<int>(m_strings.size()), 2);
    for (const auto& [key, text] : m_strings) {
        BeginRow();
        HeaderCell(key, 30);
        HeaderCell(text, 70);
        EndRow();
    }
    EndTable();
    LineBreak();

    Heading(L"Global templates");
    WriteText(L"Predefined templates available at any time:");
    LineBreak();
    TemplateTable(m_globalTemplates);
    Heading(L"Macro templates");
    WriteText(L"Predefined templates available inside the <macroloop> or <macro> command:");
    LineBreak();
    TemplateTable(m_macroTemplates);

    Heading(L"Additional information");
    plain(L"The '#' symbol can be used to seperate translated strings from text, and in this case will be ignored:");
    code(L"  $type#def                 'Typedef'", true);
    LineBreak();
    plain(L"To add a new string:");
    code(L"  <string name='my_string' value='Text to use' />", true);
    plain(L"This may then be referred to as '$my_string' in text or title fields");
    LineBreak();
    plain(L"It is legal to add other string lookups into the data, and these are expanded at assignment time:");
    code(L"  <string name='extended_string' value='This is some $my_string' />", true);
    plain(L"Produces:");
    code(L"  This is some Text to use", false);
    LineBreak();
}

// --- Settings and chip ----------------------------------------------------------------------

void ExportData::WriteCompilerDetail() {
    // Each pair joins the text number of the heading to the key under which the host keeps the
    // setting.
    const std::pair<UINT, const wchar_t*> settings[] = {{33440, L"Compiler"}, {33441, L"CompilerSwitches"}};
    for (const auto& [label, key] : settings) {
        Heading(LanguageText(label));
        WriteStyled(m_host.GetCompilerSetting(key), kCodeText);
        LineBreak();
    }
}

// Writes up to two tables after the clock: one parsed from the chip's configuration text, one from
// its option list. They are independent, so a chip may get both, either or neither. Without a
// document the clock is shown as 0.
void ExportData::WriteChipDetail() {
    const LONG clock = m_document ? m_document->GetClock() : 0;
    WriteText(plat::Format(L"%s\n%d (Hz)", LanguageText(33605), static_cast<int>(clock)));
    LineBreak();
    LineBreak();
    // A missing chip gives an empty text and an empty option list, which ends in the same message
    // as a chip that offers neither.
    const std::wstring config = m_chip ? m_chip->FormatConfigText(L"\n") : std::wstring();
    std::vector<std::wstring> lines;
    SplitString(config, L"\n", lines);
    std::vector<std::wstring> options;
    if (m_chip) m_chip->GetConfigOptions(options);
    if (!config.empty()) {
        // One semicolon anywhere in the text gives the whole table a third column. Lines without a
        // name then get an empty cell, so that the rows keep equal length.
        const bool named = config.find(L';') != std::wstring::npos;
        const int cells = named ? 3 : 2;
        GreyTable(static_cast<int>(lines.size()), cells);
        // The first row of widths serves the table without names, the second the one with names.
        // Each adds up to 100 percent.
        const int widths[2][3] = {{50, 50, 0}, {30, 30, 40}};
        const int* w = widths[named ? 1 : 0];
        BeginRow();
        HeaderCell(LanguageText(33592), w[0]);
        HeaderCell(LanguageText(221), w[1]);
        if (named) HeaderCell(LanguageText(390), w[2]);
        EndRow();
        for (const std::wstring& line : lines) {
            // A line is cut at the first comma and the next two semicolons. "A1,3F;FUSE;x" gives
            // the address "A1", the value "3F" and the name "FUSE"; the rest is dropped. A line
            // with no comma is taken whole as the address.
            const size_t comma = line.find(L',');
            const std::wstring address = line.substr(0, comma);
            std::wstring value, name;
            if (comma != std::wstring::npos) {
                const size_t semi = line.find(L';', comma + 1);
                value = line.substr(comma + 1, semi == std::wstring::npos ? std::wstring::npos : semi - comma - 1);
                // When no second semicolon follows, find returns npos and the count stays huge
                // after the subtraction, so substr takes everything to the end of the line.
                if (semi != std::wstring::npos) name = line.substr(semi + 1, line.find(L';', semi + 1) - semi - 1);
            }
            BeginRow();
            HeaderCell(address, w[0]);
            HeaderCell(value, w[1]);
            if (named) HeaderCell(name, w[2]);
            EndRow();
        }
        EndTable();
    } else if (options.empty()) {
        // Reached only when the configuration text and the options are both empty. A chip with
        // options alone goes on to the second table without this message.
        WriteText(LanguageText(33591));
    }
    if (options.empty()) return;
    LineBreak();
    GreyTable(static_cast<int>(options.size()), 2);
    BeginRow();
    HeaderCell(LanguageText(390), 50);
    HeaderCell(LanguageText(221), 50);
    EndRow();
    for (const std::wstring& option : options) {
        // An option without a tab has no value part.
        const size_t tab = option.find(L'\t');
        BeginRow();
        HeaderCell(option.substr(0, tab), 50);
        // The value ends at a second tab if there is one. With T standing for a tab, "ModeTHSTx"
        // gives the name "Mode" and the value "HS".
        HeaderCell(
            tab == std::wstring::npos ? std::wstring() : option.substr(tab + 1, option.find(L'\t', tab + 1) - tab - 1),
            50);
        EndRow();
    }
    EndTable();
}

// The bitmap lives only until this method returns, so Image has to be done with it by then. With
// no chip, or no picture from the host, nothing is written, not even a note.
void ExportData::WriteChipImage() {
    if (!m_chip) return;
    const std::unique_ptr<plat::Bitmap> picture = m_host.DrawChip(m_chip, !m_contentsMode);
    if (picture) Image(LanguageText(509) + L":" + LanguageText(195), *picture, 100, 100);
}

// --- Components, macros and globals ---------------------------------------------------------

void ExportData::WriteComponents() {
    // This template has no heading of its own, so the preview gets nothing from it.
    if (m_contentsMode || !m_document) return;
    const int count = m_document->GetComponentCount();
    // One row more than the components, for the header. Null components are skipped below, so the
    // count is an upper limit.
    GreyTable(count + 1, 1);
    BeginRow();
    HeaderCell(LanguageText(390), 100);
    EndRow();
    for (int i = 0; i < count; ++i) {
        BVComponent* component = m_document->GetComponent(i);
        if (!component) continue;
        const std::wstring name = component->FormatName(1);
        BeginRow();
        BeginCell(100);
        // The lookup uses the same formatted name that is shown, with an empty first argument. A
        // component whose name is not called gets the idle colour.
        WriteStyled(name, kCode, m_document->IsMacroCalled(std::wstring(), name) ? kNoColour : kIdleColour);
        EndCell();
        EndRow();
    }
    EndTable();
}

void ExportData::WriteMacros() {
    if (m_contentsMode) return;
    const int count = m_document ? m_document->GetMacroCount() : 0;
    if (count == 0) {
        WriteText(LanguageText(33448));
        LineBreak();
        return;
    }
    // The header row is left open on purpose. Each macro first closes the row before it and then
    // opens its own, and the EndRow after the loop closes the last one. Two macros thus give three
    // balanced rows.
    GreyTable(count + 1, 3);
    BeginRow();
    HeaderCell(LanguageText(33439), 20);
    HeaderCell(LanguageText(390), 30);
    HeaderCell(LanguageText(33438), 50);
    for (int i = 0; i < count; ++i) {
        BVFlowline* macro = m_document->GetMacro(i);
        // The null test has to stay ahead of EndRow. A skipped entry then leaves the previous row
        // open for the next macro or for the final EndRow.
        if (!macro) continue;
        EndRow();
        BeginRow();
        BeginCell(20);
        WriteStyled(GetVarTypeText(macro->GetReturnValue()->GetType(), 0), kCodeText);
        EndCell();
        BeginCell(30);
        BeginLink(macro->GetName());
        WriteStyled(macro->GetName(), kCodeText);
        EndLink();
        EndCell();
        BeginCell(50);
        WriteStyled(macro->GetDescription(), kCodeText);
        EndCell();
    }
    EndRow();
    EndTable();
}

// The order of the steps decides what each mode shows: a kind without members writes nothing at
// all, the heading comes next, and only then does contents mode leave. The preview therefore lists
// just the kinds the project really has.
void ExportData::GlobalTable(int kind) {
    const std::vector<Variable*> members = GlobalsOfKind(kind);
    if (members.empty()) return;
    Heading(LanguageText(kind == kPorts ? 33371 : kind == kConstants ? 33375 : 33374));
    if (m_contentsMode) return;
    GreyTable(static_cast<int>(m_globals->GetCount()) + 1, 3);
    VariableHeaderRow();
    for (Variable* v : members) VariableRow(*v);
    EndTable();
}

void ExportData::WriteGlobals() {
    // A missing m_globals also ends here, since GlobalsOfKind returns an empty list for it. The
    // message stands under the variables heading. The templates for a single kind write no such
    // message and stay silent when they find nothing.
    if (GlobalsOfKind(kPorts).empty() && GlobalsOfKind(kConstants).empty() && GlobalsOfKind(kVariables).empty()) {
        Heading(LanguageText(33374));
        WriteText(LanguageText(33449));
        LineBreak();
        return;
    }
    GlobalTable(kPorts);
    GlobalTable(kConstants);
    GlobalTable(kVariables);
}

void ExportData::WriteGlobalPorts() {
    GlobalTable(kPorts);
}

void ExportData::WriteGlobalConsts() {
    GlobalTable(kConstants);
}

void ExportData::WriteGlobalVars() {
    GlobalTable(kVariables);
}

// --- Macro templates (nothing without a current macro) --------------------------------------

void ExportData::WriteLocals() {
    // The headings are written here because the methods called below write bodies only and return
    // at once in contents mode. That is how the preview still shows the sections of a macro.
    if (!m_macro) return;
    Heading(LanguageText(33454));
    WriteReturnDetails();
    Heading(LanguageText(33376));
    WriteLocalParams();
    // Both lists are tested before their headings are written, so no heading stands over an empty
    // section. LocalTable builds its list again for itself.
    const bool constants = !LocalsOf(true).empty(), variables = !LocalsOf(false).empty();
    if (!constants && !variables) {
        Heading(LanguageText(33374));
        WriteText(LanguageText(33451));
        LineBreak();
        return;
    }
    if (constants) {
        Heading(LanguageText(33375));
        WriteLocalConsts();
    }
    if (variables) {
        Heading(LanguageText(33374));
        WriteLocalVars();
    }
}

void ExportData::WriteReturnDetails() {
    if (m_contentsMode || !m_macro) return;
    Variable* result = m_macro->GetReturnValue();
    // A macro that returns nothing still has a return variable, whose type is VAR_NONE. It gets a
    // sentence instead of a table.
    if (result->GetType() == VAR_NONE) {
        WriteText(LanguageText(33487));
        LineBreak();
        return;
    }
    GreyTable(2, 3);
    VariableHeaderRow();
    BeginRow();
    // Written without VariableRow, so the name is not looked up in the document and does not take
    // the idle colour.
    const std::pair<std::wstring, int> cells[] = {
        {GetVarTypeText(result->GetType(), 0), 20}, {result->GetName(true), 30}, {result->GetDescription(), 50}};
    for (const auto& [text, percent] : cells) {
        BeginCell(percent);
        WriteStyled(text, kCodeText);
        EndCell();
    }
    EndRow();
    EndTable();
}

void ExportData::WriteLocalParams() {
    if (m_contentsMode || !m_macro) return;
    const int count = m_macro->GetParamCount();
    if (count == 0) {
        WriteText(LanguageText(33450));
        LineBreak();
        return;
    }
    // Null parameters are skipped in the loop, so the count plus the header row is an upper limit.
    GreyTable(count + 1, 3);
    VariableHeaderRow();
    for (int i = 0; i < count; ++i)
        if (Variable* v = m_macro->GetParam(i)) VariableRow(*v);
    EndTable();
}

void ExportData::LocalTable(bool constants) {
    if (m_contentsMode || !m_macro) return;
    const std::vector<Variable*> members = LocalsOf(constants);
    if (members.empty()) return;
    // The row count is exact here, because LocalsOf has already dropped the null entries.
    GreyTable(static_cast<int>(members.size()) + 1, 3);
    VariableHeaderRow();
    for (Variable* v : members) VariableRow(*v);
    EndTable();
}

void ExportData::WriteLocalConsts() {
    LocalTable(true);
}

void ExportData::WriteLocalVars() {
    LocalTable(false);
}

// The flags say which sizes of flowchart the template accepts. With both set the size is not
// measured. With one set the method writes nothing for a macro of the other size, so a style can
// place the large and small templates side by side and get one picture for each macro.
void ExportData::FlowchartPicture(bool large, bool small) {
    if (!m_macro) return;
    // A blank bitmap carries the caption into the contents without the cost of drawing. The size
    // is not tested in this mode, so both the large and the small template are listed.
    if (m_contentsMode) {
        plat::Bitmap empty(16, 16);
        Image(FlowchartCaption(), empty, 100, 100);
        return;
    }
    if (!(large && small)) {
        const BVPoint extent = m_macro->GetExtent(m_view, true);
        // Both comparisons are strict. A flowchart exactly 4 pages wide and 5 pages high is still
        // small; one unit more in either direction makes it large.
        const bool isLarge = extent.x > 4 * kPageWidth || extent.y > 5 * kPageHeight;
        if (isLarge ? !large : !small) return;
    }
    // Without a view nothing can be drawn. The null picture then leads to the note in the text
    // instead of a silent gap.
    std::unique_ptr<plat::Bitmap> picture = m_view ? m_host.RenderFlowchart(m_macro, 64) : nullptr;
    if (picture)
        Image(FlowchartCaption(), *picture, 100, 100);
    else
        WriteText(L"[quorvane image not available]");
}

void ExportData::WriteFlowchartImage() {
    FlowchartPicture(true, true);
}

void ExportData::WriteFlowchartImageLarge() {
    FlowchartPicture(true, false);
}

void ExportData::WriteFlowchartImageSmall() {
    FlowchartPicture(false, true);
}

// The code is generated afresh for the current macro alone. In contents mode, or without a
// document, generation is skipped and an empty text goes to WriteStyled.
void ExportData::WriteSourceCode() {
    if (!m_macro) return;
    std::wstring text;
    if (!m_contentsMode && m_document) {
        CodeBuffer buffer;
        buffer.GenerateQuiet(m_document, m_chip, m_macro, nullptr);
        text = buffer.GetText();
        // Each tab becomes four spaces whatever its column, so "a", tab, "b" puts four spaces
        // between the letters. The search goes on at + 4, just behind the inserted spaces.
        for (size_t at = text.find(L'\t'); at != std::wstring::npos; at = text.find(L'\t', at + 4))
            text.replace(at, 1, L"    ");
    }
    WriteStyled(text, kCode);
}
