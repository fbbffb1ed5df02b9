#pragma once
// Generated C text with a map from its pieces back to the icons that wrote them, and the
// errors met while generating.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/BVCommandRef.h"

class BVCommand;
class BVFlowline;
class BVPICDevice;
class BVProject;
class CDualFile;

// A link a writer attaches to its last piece; what it means is the writer's.
struct CodeSpanSlot {
    BVCommandRef command;
    std::int32_t value = 0;
};

// One piece of one icon's code.
struct CodeSpan {
    BVCommandRef command;
    std::int32_t part = 0;   // which piece of the icon's code
    std::int32_t kind = 0;   // icon kind (0 for a macro function's head and closing brace)
    std::int32_t depth = 0;  // indent depth
    std::int32_t start = 0;  // text positions [start, end)
    std::int32_t end = 0;
    std::int32_t flags = 0;      // 0 first piece, 1 later piece, 4 closing brace of a function
    std::int32_t startLine = 0;  // 1-based; 0 until Finish
    std::int32_t lineCount = 0;  // 0 until Finish
    CodeSpanSlot slots[2];
};

struct CodeError {
    std::int32_t position = 0;  // text length when the error was added
    std::int32_t code = 0;
    std::int32_t line = 0;  // 1-based; 0 until Finish
    std::wstring message;
    std::wstring detail;
};

class CodeBuffer {
public:
    CodeBuffer() = default;
    explicit CodeBuffer(CDualFile* listener) : m_listener(listener) {}
    CodeBuffer(const CodeBuffer&) = default;
    CodeBuffer& operator=(const CodeBuffer&) = default;
    ~CodeBuffer();

    void Clear();
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    // Not owned; receives every appended text before it is added.
    void SetListener(CDualFile* listener) { m_listener = listener; }
    CDualFile* GetListener() const { return m_listener; }

    // Characters above 255 become "?" (one per UTF-16 unit), in the listener's copy too.
    void Append(std::wstring_view text);
    const std::wstring& GetText() const { return m_text; }

    // The span's icon reference names the icon's top-level macro in the open document.
    void BeginSpan(const BVCommand* icon, int part, int kind, int depth, int flags);
    void EndSpan();
    void SetSpanSlot(int slot, const BVCommand* icon, int value);
    CodeSpan GetOpenSpan() const;
    void AddSpan(const CodeSpan& span);
    CodeSpan FindSpan(const BVCommandRef& command, int part, int& index) const;
    CodeSpan FindSpanAt(int line) const;
    std::wstring GetSpanText(const CodeSpan& span) const;
    int GetSpanCount() const { return static_cast<int>(m_spans.size()); }
    const std::vector<CodeSpan>& GetSpans() const { return m_spans; }

    void AddError(int code, const std::wstring& message, const std::wstring& detail);
    int GetErrorCount() const { return static_cast<int>(m_errors.size()); }
    CodeError GetError(int index) const;

    // Trims the spans and numbers the lines of spans and errors; once after a generation.
    void Finish();

    // Writes one icon's code (for macro, or the macro holding it when macro is null), or
    // without an icon the whole function of macro, then finishes.
    void Generate(BVProject* document, BVPICDevice* chip, BVFlowline* macro, BVCommand* icon);
    // The same with the listener detached meanwhile.
    void GenerateQuiet(BVProject* document, BVPICDevice* chip, BVFlowline* macro, BVCommand* icon);

    // The reference of an icon: its top-level macro is looked up in the open document.
    static BVCommandRef MakeRef(const BVCommand* icon);

private:
    std::int32_t Length() const { return static_cast<std::int32_t>(m_text.size()); }
    int CountLineBreaks(std::int32_t from, std::int32_t to) const;

    std::wstring m_text;
    std::vector<CodeSpan> m_spans;
    std::vector<CodeError> m_errors;
    CDualFile* m_listener = nullptr;
    bool m_enabled = true;
};
