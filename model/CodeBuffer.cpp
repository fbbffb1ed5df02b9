#include "model/CodeBuffer.h"

#include <algorithm>

#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "support/CDualFile.h"

CodeBuffer::~CodeBuffer() {
    Clear();
}

void CodeBuffer::Clear() {
    m_text.clear();
    m_spans.clear();
    m_errors.clear();
}

void CodeBuffer::Append(std::wstring_view text) {
    // Most texts hold no character above 255 and go in as they are.
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) <= 255; })) {
        if (m_listener) m_listener->WriteString(text);
        m_text += text;
        return;
    }
    std::wstring converted;
    converted.reserve(text.size());
    for (wchar_t c : text) {
        const auto u = static_cast<std::uint32_t>(c);
        if (u <= 255) {
            converted += c;
        } else {
            // Outside the basic plane a character takes two UTF-16 units, so two marks.
            converted += L'?';
            if (u > 0xFFFF) converted += L'?';
        }
    }
    if (m_listener) m_listener->WriteString(converted);
    m_text += converted;
}

BVCommandRef CodeBuffer::MakeRef(const BVCommand* icon) {
    BVCommandRef ref;
    if (!icon) return ref;
    BVFlowline* macro = icon->GetTopFlowline();
    if (!macro) return ref;
    ref.macroId = macro->GetId();
    ref.iconId = icon->GetId();
    return ref;
}

void CodeBuffer::BeginSpan(const BVCommand* icon, int part, int kind, int depth, int flags) {
    if (!m_enabled) return;
    CodeSpan span;
    span.command = MakeRef(icon);
    span.part = part;
    span.kind = kind;
    span.depth = depth;
    span.flags = flags;
    span.start = span.end = Length();
    m_spans.push_back(span);
}

void CodeBuffer::EndSpan() {
    if (!m_enabled || m_spans.empty()) return;
    m_spans.back().end = Length();
}

void CodeBuffer::SetSpanSlot(int slot, const BVCommand* icon, int value) {
    if (!m_enabled || m_spans.empty() || slot < 0 || slot > 1) return;
    m_spans.back().slots[slot] = {MakeRef(icon), value};
}

CodeSpan CodeBuffer::GetOpenSpan() const {
    if (!m_enabled || m_spans.empty()) return {};
    return m_spans.back();
}

void CodeBuffer::AddSpan(const CodeSpan& span) {
    if (m_enabled) m_spans.push_back(span);
}

CodeSpan CodeBuffer::FindSpan(const BVCommandRef& command, int part, int& index) const {
    for (size_t i = 0; i < m_spans.size(); ++i) {
        if (m_spans[i].command == command && m_spans[i].part == part) {
            index = static_cast<int>(i);
            return m_spans[i];
        }
    }
    index = -1;
    return {};
}

CodeSpan CodeBuffer::FindSpanAt(int line) const {
    for (const CodeSpan& s : m_spans) {
        // Widened: a corrupt count must not overflow the comparison.
        if (s.startLine <= line &&
            static_cast<std::int64_t>(line) < static_cast<std::int64_t>(s.startLine) + s.lineCount)
            return s;
    }
    return {};
}

std::wstring CodeBuffer::GetSpanText(const CodeSpan& span) const {
    const std::int32_t start = std::clamp(span.start, 0, Length());
    const std::int32_t end = std::clamp(span.end, start, Length());
    return m_text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

void CodeBuffer::AddError(int code, const std::wstring& message, const std::wstring& detail) {
    if (!m_enabled) return;
    CodeError error;
    error.position = Length();
    error.code = code;
    error.message = message;
    error.detail = detail;
    m_errors.push_back(std::move(error));
}

CodeError CodeBuffer::GetError(int index) const {
    if (index < 0 || index >= GetErrorCount()) return {};
    return m_errors[static_cast<size_t>(index)];
}

int CodeBuffer::CountLineBreaks(std::int32_t from, std::int32_t to) const {
    from = std::clamp(from, 0, Length());
    to = std::clamp(to, 0, Length());
    if (from >= to) return 0;
    return static_cast<int>(std::count(m_text.begin() + from, m_text.begin() + to, L'\n'));
}

void CodeBuffer::Finish() {
    std::int32_t pos = 0;
    std::int32_t line = 1;
    size_t e = 0;
    auto numberErrorsBefore = [&](std::int32_t limit) {
        while (e < m_errors.size() && m_errors[e].position < limit) {
            line += CountLineBreaks(pos, m_errors[e].position);
            m_errors[e].line = line;
            pos = m_errors[e].position;
            ++e;
        }
    };
    for (CodeSpan& s : m_spans) {
        if (s.start < s.end && s.end - 1 < Length()) {
            const wchar_t last = m_text[static_cast<size_t>(s.end - 1)];
            if (last == L'\n' || last == L'\r' || last == L' ' || last == L'\t') --s.end;
        }
        if (s.end < s.start) s.start = s.end;
        numberErrorsBefore(s.start);
        line += CountLineBreaks(pos, s.start);
        s.startLine = line;
        pos = s.start;
        numberErrorsBefore(s.end);
        line += CountLineBreaks(pos, s.end);
        pos = s.end;
        s.lineCount = line - s.startLine + (s.start != s.end ? 1 : 0);
    }
    for (; e < m_errors.size(); ++e) {
        line += CountLineBreaks(pos, m_errors[e].position);
        m_errors[e].line = line;
        pos = m_errors[e].position;
    }
}

void CodeBuffer::Generate(BVProject* document, BVPICDevice* chip, BVFlowline* macro, BVCommand* icon) {
    Clear();
    if (icon) {
        if (!macro) macro = icon->GetTopFlowline();
        icon->WriteCode(chip, *this, macro, 0);
    } else if (macro) {
        macro->WriteFunction(document, chip, *this);
    }
    Finish();
}

void CodeBuffer::GenerateQuiet(BVProject* document, BVPICDevice* chip, BVFlowline* macro, BVCommand* icon) {
    // Restores the listener also when a writer throws.
    struct Detach {
        CodeBuffer& buffer;
        CDualFile* saved;
        ~Detach() { buffer.m_listener = saved; }
    } detach{*this, m_listener};
    m_listener = nullptr;
    Generate(document, chip, macro, icon);
}
