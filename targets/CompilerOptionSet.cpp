/*
 * Turns the outside tools' settings into one line of text and back, and moves such a line to and
 * from a file. BuildOptionText writes a format number, the title and twelve values;
 * ApplyOptionText finds them by position, so both must keep the same order. Escaping keeps a comma
 * inside a value from splitting its field.
 */
#include "targets/CompilerOptionSet.h"

#include <fstream>
#include <vector>

#include "platform/text/Text.h"

namespace {

constexpr const wchar_t* kTitle = L"Compiler Options";

// Decimal number of the leading digits (with an optional sign); 0 when there are none.
int ReadNumber(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    bool negative = false;
    // A plus sign is stepped over as well, without changing the result.
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Tested after each digit, so the 64-bit sum cannot overflow; a number above 2147483647
        // gives 0 rather than a cut-off value.
        if (value > 0x7FFFFFFF) return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

// "a,50%" becomes "a%c50%%". The percent sign has to be doubled, or a literal "%c" in a path would
// come back as a comma.
std::wstring EscapeOptionField(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'%')
            out += L"%%";
        else if (c == L',')
            out += L"%c";
        else
            out += c;
    }
    return out;
}

// Each "%" is consumed together with the character after it, so "%%c" gives "%c" and not a comma.
// An unknown pair such as "%x" gives just its second character.
std::wstring UnescapeOptionField(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) break;  // a lone "%" at the end
        out += text[i] == L'c' ? L',' : text[i];
    }
    return out;
}

std::wstring BuildOptionText(const CompilerOptionValues& v) {
    std::wstring t = L"1,";
    t += kTitle;
    for (const std::wstring* field :
         {&v.compiler, &v.compilerSwitches, &v.linker, &v.linkerSwitches, &v.programmer, &v.programmerSwitches}) {
        t += L',';
        t += EscapeOptionField(*field);
    }
    t += L',' + std::to_wstring(v.configAllowed);
    t += L',' + EscapeOptionField(v.configSwitches);
    t += L',' + EscapeOptionField(v.configProgram);
    t += L',' + std::to_wstring(v.viewerAllowed);
    t += L',' + EscapeOptionField(v.viewer);
    t += L',' + EscapeOptionField(v.viewerSwitches);
    return t;
}

// Splits at the raw commas first and unescapes each field afterwards; the other way round,
// restored commas would act as separators.
bool ApplyOptionText(std::wstring_view text, CompilerOptionValues& values) {
    std::vector<std::wstring_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(L',', start);
        if (comma == std::wstring_view::npos) {
            fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    // Fields missing at the end read as empty, so a short line is accepted with empty texts and
    // zeros.
    auto field = [&](size_t i) { return i < fields.size() ? fields[i] : std::wstring_view(); };
    const int format = ReadNumber(field(0));
    // The title must match exactly, letter case included; format 0 is accepted although only 1 is
    // written.
    if ((format != 0 && format != 1) || field(1) != kTitle) return false;
    // Starts from the defaults, so nothing of the caller's earlier settings is mixed in.
    CompilerOptionValues v;
    v.compiler = UnescapeOptionField(field(2));
    v.compilerSwitches = UnescapeOptionField(field(3));
    v.linker = UnescapeOptionField(field(4));
    v.linkerSwitches = UnescapeOptionField(field(5));
    v.programmer = UnescapeOptionField(field(6));
    v.programmerSwitches = UnescapeOptionField(field(7));
    v.configAllowed = ReadNumber(field(8));
    v.configSwitches = UnescapeOptionField(field(9));
    v.configProgram = UnescapeOptionField(field(10));
    v.viewerAllowed = ReadNumber(field(11));
    v.viewer = UnescapeOptionField(field(12));
    // The last field runs to the end of the line.
    std::wstring last;
    // Puts back the commas the split removed, so viewer switches written unescaped as "-a,-b"
    // survive whole.
    for (size_t i = 13; i < fields.size(); ++i) {
        if (i > 13) last += L',';
        last += fields[i];
    }
    v.viewerSwitches = UnescapeOptionField(last);
    values = std::move(v);
    return true;
}

bool ReadOptionSetFile(const std::wstring& path, std::wstring& line) {
    std::ifstream in(plat::ToUtf8(path), std::ios::binary);
    if (!in) return false;
    std::string bytes;
    std::getline(in, bytes);
    // Binary mode leaves the carriage return of a CRLF line end in the text.
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    line = plat::FromUtf8(bytes);
    // An empty file also gets here and gives an empty line with true; only a failed open gives
    // false.
    return true;
}

bool WriteOptionSetFile(const std::wstring& path, std::wstring_view text) {
    std::ofstream out(plat::ToUtf8(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const std::string bytes = plat::ToUtf8(std::wstring(text));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the answer lets an error in writing out the buffered bytes show in the
    // result.
    return static_cast<bool>(out.flush());
}
