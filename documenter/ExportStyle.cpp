// The style language: loading a style, its commands, the string table and its placeholders.
#include <pwd.h>
#include <unistd.h>

#include <cwchar>
#include <vector>

#include "document/CBrevantoDoc.h"
#include "documenter/ExportData.h"
#include "documenter/ExportHost.h"
#include "model/BVFlowline.h"
#include "platform/text/Text.h"
#include "support/FileFunctions.h"
#include "support/LanguageText.h"
#include "support/TextUtilities.h"
#include "support/XMLReader.h"
#include "targets/BVPICDevice.h"

namespace {

constexpr std::uint32_t kBuiltInStyle = 33486;
// Deeper nesting than any report needs; a style nested deeper is not followed further.
constexpr int kMaxStyleDepth = 256;

// The runtime's text-to-integer reading: blanks and a sign, then digits up to the first other.
int StyleNumber(const XMLTag* tag, const wchar_t* name, int missing) {
    // The default stands in only for an absent attribute. One that is present but has no leading
    // digits reads as 0, and "12px" reads as 12, so callers still have to check the range.
    const XMLAttribute* attribute = tag->FindAttribute(name);
    if (!attribute) return missing;
    return static_cast<int>(std::wcstol(attribute->value.c_str(), nullptr, 10));
}

// Attributes are looked up as written.
std::wstring StyleAttribute(const XMLTag* tag, const wchar_t* name) {
    for (const XMLAttribute* a = tag->firstAttribute; a; a = a->nextAttribute)
        if (a->name == name) return a->value;
    return {};
}

// ExpandStrings recognises only a to z and "_" in a placeholder, so a key with capitals could not
// be found unless it were folded first.
std::wstring LowerAsciiText(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

// The login name: the session's LOGNAME or USER, else the account of the process.
std::wstring UserName() {
    std::wstring user = ReadEnvironmentVariable(L"LOGNAME");
    if (user.empty()) user = ReadEnvironmentVariable(L"USER");
    if (user.empty()) {
        // getpwuid_r keeps the strings of the entry in this buffer, so the name has to be
        // converted before the buffer goes.
        std::vector<char> buffer(4096);
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
            user = plat::FromUtf8(found->pw_name);
    }
    if (user.size() > 256) user.resize(256);
    return user;
}

}  // namespace

bool ExportData::Run(const std::wstring& stylePath) {
    // These pointers are borrowed from the host's project and read anew for each run. Without a
    // project all three are null, and the style still runs.
    m_document = m_host.GetDocument();
    m_globals = m_document ? &m_document->GetVarManager() : nullptr;
    m_chip = m_document ? m_document->GetDevice() : nullptr;
    m_macro = nullptr;
    m_view = nullptr;

    XMLReader reader;
    XMLTagPtr root(stylePath.empty() ? reader.LoadResource(kBuiltInStyle, L"TEXT") : reader.LoadFile(stylePath));
    if (!root) return false;
    const XMLTag* info = root->FindPath(L"info");
    if (!info || info->GetAttribute(L"style", L"") != L"autodoc") return false;

    RegisterTemplates();
    m_expansionBudget = kExpansionBudget;
    FillStringTable();
    XMLTag* first = root->firstChild;
    // Comments and texts are no commands: the first element decides.
    while (first && first->name.empty()) first = first->nextSibling;
    const bool ownDocument = first && first->NameIs(L"document");
    // A style that does not begin with a document command gets its frame here, with an empty
    // title. ExportHtml needs it for the HTML head and the picture folder.
    if (!ownDocument) BeginDocument(L"");
    m_depth = 0;
    Interpret(root->firstChild);
    if (!ownDocument) EndDocument();
    return true;
}

void ExportData::RegisterTemplates() {
    // Both tables are assigned whole, so a repeated run does not pile up entries. The writers are
    // pointers to virtual members: a derived class that overrides one is reached without
    // registering it again.
    m_globalTemplates = {
        {L"general_info", {L"General development information", &ExportData::WriteGeneralInfo}},
        {L"compiler_detail", {L"Text detailing compiler settings", &ExportData::WriteCompilerDetail}},
        {L"chip_detail", {L"Details on the selected chip", &ExportData::WriteChipDetail}},
        {L"chip_img", {L"An image of the current chip", &ExportData::WriteChipImage}},
        {L"components", {L"Table of the current components", &ExportData::WriteComponents}},
        {L"macros", {L"Table of the current macros", &ExportData::WriteMacros}},
        {L"globals",
         {L"Tables of global variables (global_ports global_consts global_vars)", &ExportData::WriteGlobals}},
        {L"global_ports", {L"The global ports available", &ExportData::WriteGlobalPorts}},
        {L"global_consts", {L"The global constants available", &ExportData::WriteGlobalConsts}},
        {L"global_vars", {L"The global variables available", &ExportData::WriteGlobalVars}},
    };
    m_macroTemplates = {
        {L"locals", {L"The locals for a macro (local_params, local_consts, local_vars)", &ExportData::WriteLocals}},
        {L"local_params", {L"The local parameters for a macro", &ExportData::WriteLocalParams}},
        {L"local_consts", {L"The local constants for a macro", &ExportData::WriteLocalConsts}},
        {L"local_vars", {L"The local variables for a macro", &ExportData::WriteLocalVars}},
        {L"flowchart_img", {L"The bitmap image of the flowchart", &ExportData::WriteFlowchartImage}},
        {L"flowchart_img_large",
         {L"The bitmap image of the flowchart if imgX gt pgX/4 and imgY gt pgY/5",
          &ExportData::WriteFlowchartImageLarge}},
        {L"flowchart_img_small",
         {L"The bitmap image of the flowchart if imgX le pgX/4 and imgY le pgY/5",
          &ExportData::WriteFlowchartImageSmall}},
        {L"sourcecode", {L"The compiled source code for the macro", &ExportData::WriteSourceCode}},
    };
}

// A key that is already in the table keeps its text. Replacing one takes an assignment, as in
// RunMacro.
void ExportData::InsertString(const std::wstring& key, const std::wstring& text) {
    m_strings.emplace(key, text);
}

void ExportData::FillStringTable() {
    const std::wstring chipName = m_chip ? m_chip->GetChipName() : std::wstring();
    const std::wstring user = UserName();
    const std::pair<const wchar_t*, UINT> texts[] = {
        {L"$title_page", 33606},   {L"$settings_page", 33442},    {L"$settings_data", 33443},
        {L"$compile_line", 33440}, {L"$compile_switches", 33441},
    };
    for (const auto& [key, number] : texts) InsertString(key, LanguageText(number));
    InsertString(L"$chip_is", FormatMessageText(LanguageText(33444), {chipName}));
    InsertString(L"$chip", chipName);
    const std::pair<const wchar_t*, UINT> more[] = {
        {L"$chip_settings", 33445}, {L"$global_page", 33446}, {L"$global_data", 33447},
        {L"$components", 194},      {L"$name", 390},          {L"$address", 33592},
        {L"$value", 221},           {L"$macros", 33378},      {L"$nomacros", 33448},
        {L"$returns", 33439},       {L"$description", 33438}, {L"$noglobals", 33449},
        {L"$ports", 33371},         {L"$type", 391},          {L"$image", 509},
        {L"$constants", 33375},     {L"$macro_name", 33452},  {L"$return_details", 33454},
        {L"$parameters", 33376},    {L"$noparams", 33450},    {L"$noreturn", 33487},
        {L"$nolocals", 33451},      {L"$c_code", 230},
    };
    for (const auto& [key, number] : more) InsertString(key, LanguageText(number));
    InsertString(L"$report_by", FormatMessageText(LanguageText(33437), {user}));
    InsertString(L"$projtitle", m_document ? m_document->GetProjectTitle() : std::wstring());
    InsertString(L"$projdesc", m_document ? m_document->GetProjectDescription() : std::wstring());
    InsertString(L"$user", user);
    // Empty outside a macro; RunMacro fills both for the time its commands run.
    InsertString(L"$macro", L"");
    InsertString(L"$macrodesc", L"");
}

// One pass over the text: inserted strings are not scanned again, so a "$" in a project title
// stays as it is and strings cannot expand into each other without end. A name without an entry
// disappears from the output.
std::wstring ExportData::ExpandStrings(const std::wstring& text) const {
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != L'$') {
            out += text[i++];
            continue;
        }
        // The longest run of letters and "_" is the name, so "$chip_is" is not read as "$chip"
        // followed by "_is".
        size_t end = i + 1;
        while (end < text.size() && ((text[end] >= L'a' && text[end] <= L'z') || text[end] == L'_')) ++end;
        if (end > i + 1) {
            const auto found = m_strings.find(text.substr(i, end - i));
            if (found != m_strings.end()) {
                // Past the run's budget a placeholder adds nothing.
                const auto size = static_cast<std::int64_t>(found->second.size());
                if (size <= m_expansionBudget) {
                    m_expansionBudget -= size;
                    out += found->second;
                } else {
                    // The first string that does not fit ends the budget: with 10 characters left,
                    // one of 12 adds nothing, and later ones of 1 to 10 add nothing either.
                    m_expansionBudget = 0;
                }
            }
            // A "#" ends a name and is swallowed, so a letter can follow directly: "$chip#s" gives
            // the chip name and an "s".
            if (end < text.size() && text[end] == L'#') ++end;
            i = end;
        } else if (i + 1 < text.size()) {
            // A "$" before any other character yields that character alone, so "$$" writes one
            // "$". A "$" at the very end is dropped.
            out += text[i + 1];
            i += 2;
        } else {
            ++i;
        }
    }
    return out;
}

// Global templates are searched before macro ones, and an unknown name writes nothing. No check is
// made for a current macro, so the writer of a macro template can be called while m_macro is null.
void ExportData::RunTemplate(const std::wstring& name) {
    auto found = m_globalTemplates.find(name);
    if (found == m_globalTemplates.end()) {
        found = m_macroTemplates.find(name);
        if (found == m_macroTemplates.end()) return;
    }
    (this->*found->second.writer)();
}

// The macro must not be null. Current macro, view and strings are set only while the children run
// and are reset to nothing, not to earlier values; Interpret therefore refuses a macro command
// inside another.
void ExportData::RunMacro(BVFlowline* macro, XMLTag* children) {
    m_macro = macro;
    m_view = m_host.FindFlowView(macro);
    m_strings[L"$macro"] = macro->GetName();
    m_strings[L"$macrodesc"] = macro->GetDescription();
    Interpret(children);
    m_strings[L"$macro"].clear();
    m_strings[L"$macrodesc"].clear();
    m_macro = nullptr;
    m_view = nullptr;
}

void ExportData::Interpret(XMLTag* first) {
    // Returns before the count goes up, so the count stays balanced. A command at the limit still
    // writes its own begin and end, but its children are skipped.
    if (m_depth >= kMaxStyleDepth) return;
    ++m_depth;
    for (XMLTag* tag = first; tag; tag = tag->nextSibling) {
        if (tag->name.empty()) continue;
        XMLTag* children = tag->firstChild;
        if (tag->NameIs(L"document")) {
            BeginDocument(ExpandStrings(StyleAttribute(tag, L"title")));
            Interpret(children);
            EndDocument();
        } else if (tag->NameIs(L"page")) {
            BeginPage(ExpandStrings(StyleAttribute(tag, L"title")));
            Interpret(children);
            PageBreak();
            EndPage();
        } else if (tag->NameIs(L"title")) {
            const std::wstring text = ExpandStrings(StyleAttribute(tag, L"text"));
            int size = StyleNumber(tag, L"size", 1);
            // Sizes run against the heading levels: 1 gives style 6 (h3), 2 gives 5 (h2) and 3
            // gives 4 (h1). Anything else, such as 0 or 9, counts as 1.
            if (size < 1 || size > 3) size = 1;
            if (!text.empty()) WriteStyled(text, 7 - size, kNoColour);
        } else if (tag->NameIs(L"text")) {
            const std::wstring text = ExpandStrings(StyleAttribute(tag, L"text"));
            if (!text.empty()) WriteStyled(text, 0, kNoColour);
        } else if (tag->NameIs(L"code")) {
            const std::wstring text = ExpandStrings(StyleAttribute(tag, L"text"));
            if (!text.empty()) WriteStyled(text, 2, kNoColour);
        } else if (tag->NameIs(L"br")) {
            LineBreak();
        } else if (tag->NameIs(L"image")) {
            WriteStyled(L"<Can not add images at present>", 0, kNoColour);
        } else if (tag->NameIs(L"link")) {
            const std::wstring name = ExpandStrings(StyleAttribute(tag, L"name"));
            // Skips the commands inside the link as well, not just the link.
            if (name.empty()) continue;
            BeginLink(name);
            Interpret(children);
            EndLink();
        } else if (tag->NameIs(L"table")) {
            const int rows = StyleNumber(tag, L"rows", 1), cells = StyleNumber(tag, L"cells", 1);
            // Absent counts default to 1, but "0", a negative number or a text without digits
            // drops the table together with its contents.
            if (rows <= 0 || cells <= 0) continue;
            if (StyleNumber(tag, L"border", 0) != 0) {
                // The colour is set only around BeginTable, where ExportHtml takes it as the sign
                // for a border. Restored at once, it does not tint the texts in the cells.
                const std::int32_t old = SetColour(kGrey);
                BeginTable(rows, cells);
                SetColour(old);
            } else {
                BeginTable(rows, cells);
            }
            Interpret(children);
            EndTable();
        } else if (tag->NameIs(L"row")) {
            BeginRow();
            Interpret(children);
            EndRow();
        } else if (tag->NameIs(L"cell")) {
            // A cell without a width passes 0, which counts as the full width of its table.
            BeginCell(StyleNumber(tag, L"width", 0));
            Interpret(children);
            EndCell();
        } else if (tag->NameIs(L"template")) {
            RunTemplate(StyleAttribute(tag, L"name"));
        } else if (tag->NameIs(L"macroloop")) {
            // Skipped inside a macro, since RunMacro would clear the outer macro on its return,
            // and skipped without a project.
            if (m_macro || !m_document) continue;
            for (int i = 0; i < m_document->GetMacroCount(); ++i)
                if (BVFlowline* macro = m_document->GetMacro(i)) RunMacro(macro, children);
        } else if (tag->NameIs(L"macro")) {
            if (m_macro || !m_document) continue;
            if (BVFlowline* macro = m_document->FindMacro(StyleAttribute(tag, L"name"), true))
                RunMacro(macro, children);
        } else if (tag->NameIs(L"string")) {
            const std::wstring key = L"$" + LowerAsciiText(StyleAttribute(tag, L"name"));
            const std::wstring value = StyleAttribute(tag, L"value");
            const auto found = m_strings.find(key);
            // A new string is expanded when it is defined, with the table as it stands then; a
            // later change of "$macro" does not reach it.
            if (found == m_strings.end())
                m_strings.emplace(key, ExpandStrings(value));
            else
                found->second = value;
        }
    }
    // Inside the loop commands are left with continue, not return, so that this line is reached
    // and the depth stays right for the caller.
    --m_depth;
}
