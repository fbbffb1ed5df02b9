#include "support/TextUtilities.h"

#include <algorithm>

#include "platform/text/Text.h"

bool ListContains(std::wstring_view item, std::wstring_view list) {
    size_t pos = 0;
    for (;;) {
        const size_t end = list.find(L',', pos);
        if (list.substr(pos, end == std::wstring_view::npos ? std::wstring_view::npos : end - pos) == item) return true;
        if (end == std::wstring_view::npos) return false;
        pos = end + 1;
    }
}

void SplitString(std::wstring_view text, std::wstring_view delimiters, std::vector<std::wstring>& array) {
    array.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of(delimiters, pos);
        if (start == std::wstring_view::npos) break;
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::wstring_view::npos) end = text.size();
        array.emplace_back(text.substr(start, end - start));
        pos = end;
    }
}

bool WildcardMatch(std::wstring_view pattern, std::wstring_view text) {
    // Greedy with one back-track point: the last "*" seen and where its run ended.
    size_t p = 0, t = 0;
    size_t star = std::wstring_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || (pattern[p] != L'*' && pattern[p] == text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = t;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

bool MatchWildcardList(std::wstring_view patterns, std::wstring_view text) {
    size_t pos = 0;
    for (;;) {
        const size_t end = patterns.find(L'|', pos);
        if (WildcardMatch(patterns.substr(pos, end == std::wstring_view::npos ? std::wstring_view::npos : end - pos),
                          text))
            return true;
        if (end == std::wstring_view::npos) return false;
        pos = end + 1;
    }
}

bool ParseHexText(std::wstring_view text, std::uint32_t& value) {
    if (text.size() > 8) text = text.substr(text.size() - 8);
    std::uint32_t result = 0;
    for (wchar_t c : text) {
        const int digit = plat::HexDigitValue(c);
        if (digit < 0) return false;
        result = (result << 4) | static_cast<std::uint32_t>(digit);
    }
    value = result;
    return true;
}

std::int32_t CountLineBreaks(std::wstring_view text, std::int32_t from, std::int32_t to) {
    const std::int64_t size = static_cast<std::int64_t>(text.size());
    const std::int64_t begin = std::clamp<std::int64_t>(from, 0, size);
    const std::int64_t end = std::clamp<std::int64_t>(to, 0, size);
    if (begin >= end) return 0;
    return static_cast<std::int32_t>(std::count(text.begin() + begin, text.begin() + end, L'\n'));
}

std::wstring ExpandLeadingTabs(std::wstring_view text, std::int32_t maxTabs, std::wstring_view replacement) {
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        for (std::int32_t tabs = 0; tabs < maxTabs && i < text.size() && text[i] == L'\t'; ++tabs, ++i)
            out += replacement;
        // The rest of the line, with its run of line ends.
        while (i < text.size() && text[i] != L'\n' && text[i] != L'\r') out += text[i++];
        while (i < text.size() && (text[i] == L'\n' || text[i] == L'\r')) out += text[i++];
    }
    return out;
}

std::wstring FormatMessageText(std::wstring_view text, const std::vector<std::wstring>& values) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] >= L'1' && text[i + 1] <= L'9') {
            const size_t n = static_cast<size_t>(text[i + 1] - L'1');
            if (n < values.size()) out += values[n];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
