/*
 * Carries out the output operations of a report in three forms: plain text, HTML with a folder of
 * GIF pictures, and a list of headings kept in memory. Styled text passes from WriteStyled through
 * SetStyle and WriteText to Write, all virtual, so a derived class changes one step and reuses the
 * rest. The base class holds the current style, the colour and a stack of open tables from which
 * cell widths are worked out, so Begin and End calls have to pair up. For HTML, Open must precede
 * BeginDocument; the file gets its final name on Close.
 */
#include "documenter/ExportData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "documenter/ExportHost.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/XMLTag.h"

namespace {

// Goes once from left to right and resumes after each inserted text, so a replacement that
// contains the searched text is not replaced again. The searched text must not be empty, or the
// loop would not end.
void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to) {
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Markup that must not break out of a quoted attribute or a title.
std::wstring EscapeMarkup(const std::wstring& text) {
    return XmlEscape(text);
}

}  // namespace

// --- ExportData -----------------------------------------------------------------------------

ExportData::ExportData(ExportHost& host) : m_host(host), m_file(nullptr, &std::fclose) {}

ExportData::~ExportData() {
    Close();
}

bool ExportData::Open(const std::wstring& path) {
    if (m_file) return false;
    // The folder keeps its separator so that names can be appended: "out/report.html" gives "out/"
    // and "report.html", a bare name an empty folder.
    const size_t cut = path.find_last_of(L"\\/");
    m_folder = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
    m_fileName = cut == std::wstring::npos ? path : path.substr(cut + 1);
    m_path = plat::ToUtf8(path);
    m_partPath = m_path + ".part";
    // The report itself must be a file we could write, as when it was written in place.
    struct stat old {};
    // Renaming needs write permission for the folder, not for the file it replaces, so without
    // this test a write-protected report would be replaced. A path with no file yet passes.
    const bool replaceable =
        ::stat(m_path.c_str(), &old) != 0 || (!S_ISDIR(old.st_mode) && ::access(m_path.c_str(), W_OK) == 0);
    ::unlink(m_partPath.c_str());  // a leftover of an export cut short, or a planted link
    // O_EXCL accepts only a file created by this call: when the leftover could not be removed, the
    // export fails instead of writing into it.
    const int fd =
        replaceable ? ::open(m_partPath.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0666) : -1;
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (!file) {
        if (fd >= 0) ::close(fd);
        ::unlink(m_partPath.c_str());
        m_path.clear();
        m_partPath.clear();
        ShowMessageBox(FormatMessageText(LanguageText(149), {path}), MB_OK | MB_ICONEXCLAMATION);
        m_folder.clear();
        m_fileName.clear();
        return false;
    }
    m_file.reset(file);
    return true;
}

void ExportData::Close() {
    if (m_file) {
        // Released from the smart pointer because the result of fclose matters here and the file
        // must not be closed twice.
        std::FILE* file = m_file.release();
        // The data has to reach the disk before the rename, or a crash could leave an incomplete
        // file where the old report was whole.
        bool ok = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
        // fclose stands first in the condition so that it runs even after a failed flush.
        ok = std::fclose(file) == 0 && ok;
        if (!ok || std::rename(m_partPath.c_str(), m_path.c_str()) != 0) {
            ::unlink(m_partPath.c_str());
            ShowMessageBox(FormatMessageText(LanguageText(149), {plat::FromUtf8(m_path)}), MB_OK | MB_ICONEXCLAMATION);
        }
    }
    m_path.clear();
    m_partPath.clear();
    m_folder.clear();
    m_fileName.clear();
}

void ExportData::Write(const std::wstring& text) {
    if (!m_file) return;
    // UTF-8: every character of a name or description survives.
    const std::string bytes = plat::ToUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), m_file.get());
}

std::int32_t ExportData::SetColour(std::int32_t colour) {
    const std::int32_t old = m_colour;
    m_colour = colour;
    return old;
}

std::int32_t ExportData::SetStyle(std::int32_t style) {
    const std::int32_t old = m_style;
    m_style = style;
    return old;
}

void ExportData::BeginDocument(const std::wstring& title) {
    Write(title + L"\n");
}

void ExportData::EndDocument() {
    Write(L"\n");
}

void ExportData::LineBreak() {
    Write(L"\n");
}

void ExportData::BeginTable(int rows, int cells) {
    m_layouts.push_back(Layout{rows, cells, 0, 0, 0, 0, 0});
}

void ExportData::BeginCell(int percent) {
    // A cell is a share of its table: between none (0, which counts as all of it) and all.
    if (!m_layouts.empty() && m_layouts.back().rows != 0 && m_layouts.back().cells != 0)
        m_layouts.back().percent = std::clamp(percent, 0, 100);
}

void ExportData::EndCell() {
    if (!m_layouts.empty()) ++m_layouts.back().cell;
}

void ExportData::EndRow() {
    if (m_layouts.empty()) return;
    ++m_layouts.back().row;
    m_layouts.back().cell = 0;
}

void ExportData::EndTable() {
    if (!m_layouts.empty()) m_layouts.pop_back();
}

void ExportData::Image(const std::wstring&, const plat::Bitmap&, int, int) {
    Write(L"<image inserted>");
}

void ExportData::WriteText(const std::wstring& text) {
    Write(text);
}

// Style 0 and kNoColour mean "no change" here, not a switch to plain, so such a text keeps
// whatever style and colour are in force.
void ExportData::WriteStyled(const std::wstring& text, std::int32_t style, std::int32_t colour) {
    std::int32_t oldStyle = 0, oldColour = kNoColour;
    if (style != 0) oldStyle = SetStyle(style);
    if (colour != kNoColour) oldColour = SetColour(colour);
    WriteText(text);
    if (colour != kNoColour) SetColour(oldColour);
    if (style != 0) SetStyle(oldStyle);
}

int ExportData::GetLayoutWidth() const {
    // Truncated, with a margin for the binary fractions of whole percentages (840 x 60 % is 504).
    long double width = kPageWidth;
    // Shares multiply from the outermost table inwards: a 50 % cell on the page is 420 pixels
    // wide, a 25 % cell of a table inside it 105.
    for (const Layout& layout : m_layouts) width = width * (layout.percent == 0 ? 100 : layout.percent) / 100.0L;
    return static_cast<int>(width + (width >= 0 ? 1e-9L : -1e-9L));
}

// --- ExportHtml -----------------------------------------------------------------------------

namespace {

const wchar_t* OpeningMarkup(std::int32_t style) {
    switch (style) {
        case 1:
        case 2:
            return L"<code>";
        case 4:
            return L"<h1>";
        case 5:
            return L"<h2>";
        case 6:
            return L"<h3>";
        default:
            return nullptr;
    }
}

const wchar_t* ClosingMarkup(std::int32_t style) {
    switch (style) {
        case 1:
        case 2:
            return L"</code>";
        case 4:
            return L"</h1>";
        case 5:
            return L"</h2>";
        case 6:
            return L"</h3>";
        default:
            return nullptr;
    }
}

}  // namespace

// The old style's element is closed before the new one opens, so the two do not nest. From plain
// text, WriteStyled with style 4 opens h1, and its return to style 0 closes it.
std::int32_t ExportHtml::SetStyle(std::int32_t style) {
    const std::int32_t old = GetStyle();
    if (const wchar_t* close = ClosingMarkup(old)) Write(close);
    if (const wchar_t* open = OpeningMarkup(style)) Write(open);
    return ExportData::SetStyle(style);
}

void ExportHtml::BeginDocument(const std::wstring& title) {
    const std::wstring& name = GetOutputFileName();
    // Cut at the first dot: "report.v2.html" gives "report_files". Image builds its paths from
    // this name, so BeginDocument has to run before the first picture.
    m_pictureFolder = name.substr(0, name.find(L'.')) + L"_files";
    std::error_code ec;
    // A failure is not reported; Image then finds no folder and leaves its pictures out.
    if (IsOpen()) std::filesystem::create_directory(plat::ToPath(GetOutputFolder() + m_pictureFolder), ec);
    Write(L"<HTML>\n");
    Write(L"<HEAD>\n");
    Write(L"  <META http-equiv='Content-Type' content='text/html; charset=utf-8'>\n");
    Write(L"  <TITLE>" + EscapeMarkup(title) + L"</TITLE>\n");
    Write(L"  <STYLE>\n");
    Write(L"    .break { page-break-after: always; }\n");
    Write(L"  </STYLE>\n");
    Write(L"</HEAD>\n");
    Write(L"<BODY>\n");
}

void ExportHtml::EndDocument() {
    Write(L"</BODY>\n");
    Write(L"</HTML>\n");
}

void ExportHtml::BeginPage(const std::wstring& title) {
    Write(L"<a name='" + EscapeMarkup(title) + L"'></a>\n");
}

void ExportHtml::PageBreak() {
    Write(L"<BR><HR class='break' size='1'/>\n");
}

void ExportHtml::LineBreak() {
    Write(L"<BR>\n");
}

void ExportHtml::BeginTable(int rows, int cells) {
    // The base call comes first to put the new table on the stack. Its percent is still 0, so
    // GetLayoutWidth gives the full width of the enclosing cell, or 840 on the page.
    ExportData::BeginTable(rows, cells);
    Write(L"<TABLE");
    if (GetColour() != kNoColour)
        Write(L" valign='top' border='1' width='" + std::to_wstring(GetLayoutWidth()) + L"' bordercolor='" +
              ColourText(GetColour()) + L"'");
    Write(L">\n");
}

void ExportHtml::BeginRow() {
    Write(L"<TR>\n");
}

void ExportHtml::BeginCell(int percent) {
    ExportData::BeginCell(percent);
    Write(L"<TD valign='top' width='" + std::to_wstring(GetLayoutWidth()) + L"' >\n");
}

void ExportHtml::EndCell() {
    Write(L"</TD>\n");
    ExportData::EndCell();
}

void ExportHtml::EndRow() {
    Write(L"</TR>\n");
    ExportData::EndRow();
}

void ExportHtml::EndTable() {
    Write(L"</TABLE>\n");
    ExportData::EndTable();
}

void ExportHtml::BeginLink(const std::wstring& name) {
    Write(L"<a href='#" + EscapeMarkup(name) + L"' class='pagenav'>\n");
}

void ExportHtml::EndLink() {
    Write(L"</a>\n");
}

void ExportHtml::Image(const std::wstring&, const plat::Bitmap& picture, int, int) {
    const std::wstring folder = GetOutputFolder() + m_pictureFolder + L"/";
    std::error_code ec;
    if (!std::filesystem::is_directory(plat::ToPath(folder), ec)) return;
    const std::wstring file = plat::Format(L"file_%.2d.gif", m_pictures);
    if (!SaveGif(picture, folder + file)) return;
    // The number moves on only after a successful save, so the names run file_00.gif, file_01.gif
    // without gaps.
    ++m_pictures;
    const std::wstring href = EscapeMarkup(m_pictureFolder + L"/" + file);
    Write(L"<a href='" + href + L"'><IMG src='" + href + L"' style='width:" + std::to_wstring(picture.Width()) +
          L"; height:" + std::to_wstring(picture.Height()) + L";'></a>");
}

std::wstring ExportHtml::HtmlText(const std::wstring& text) {
    // Escaping has to come first; done later, it would turn the tags inserted below into visible
    // text.
    std::wstring out = EscapeMarkup(text);
    ReplaceAll(out, L" ", L"&nbsp;");
    // Dropped so that a "\r\n" pair gives a single break.
    ReplaceAll(out, L"\r", L"");
    ReplaceAll(out, L"\n", L"<br/>");
    ReplaceAll(out, L"[b]", L"<b>");
    ReplaceAll(out, L"[/b]", L"</b>");
    ReplaceAll(out, L"[i]", L"<i>");
    ReplaceAll(out, L"[/i]", L"</i>");
    ReplaceAll(out, L"[u]", L"<u>");
    ReplaceAll(out, L"[/u]", L"</u>");
    return out;
}

std::wstring ExportHtml::ColourText(std::int32_t colour) {
    if (colour == kNoColour) return {};
    // For example, 0xFF8040 gives "#4080ff".
    return plat::Format(L"#%.2x%.2x%.2x", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void ExportHtml::WriteText(const std::wstring& text) {
    const std::wstring html = HtmlText(text);
    if (GetColour() == kNoColour)
        Write(html);
    else
        Write(L"<font color='" + ColourText(GetColour()) + L"'>" + html + L"</font>");
}

// --- ExportTOC ------------------------------------------------------------------------------

std::wstring ExportTOC::CleanText(const std::wstring& text) {
    std::wstring out = text;
    for (const wchar_t* marker : {L"\r", L"\n", L"[b]", L"[/b]", L"[i]", L"[/i]", L"[u]", L"[/u]"})
        ReplaceAll(out, marker, L"");
    return out;
}

void ExportTOC::Write(const std::wstring& text) {
    // Relies on SetStyle having run before the text arrives, as WriteStyled sees to. Styles 4, 5
    // and 6 become the digits 2, 3 and 4; text in other styles, line breaks included, is left out
    // of the contents.
    const std::int32_t style = GetStyle();
    if (style < 4 || style > 6) return;
    m_contents.push_back(std::to_wstring(style - 2) + CleanText(text));
}

void ExportTOC::BeginDocument(const std::wstring& title) {
    // Added directly, since Write would drop a title that comes outside a heading style.
    m_contents.push_back(L"0" + title);
}

void ExportTOC::BeginPage(const std::wstring& title) {
    m_contents.push_back(L"1" + title);
}

void ExportTOC::Image(const std::wstring& caption, const plat::Bitmap&, int, int) {
    m_contents.push_back(L"5" + CleanText(caption));
}
