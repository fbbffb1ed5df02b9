#pragma once
// Helpers shared by the compiler's source files.
#include <string>

#include "engine/GS_ParseTree.h"
#include "engine/KTE_Operand.h"

namespace kte_compile {

inline GS_PARSE_LINE* FirstChild(const GS_PARSE_LINE* node) {
    for (GS_PARSE_ENTRY* e = node ? node->first : nullptr; e; e = e->next)
        if (e->kind == GS_ENTRY_CHILD) return e->child;
    return nullptr;
}

inline GS_PARSE_LINE* LastChild(const GS_PARSE_LINE* node) {
    for (GS_PARSE_ENTRY* e = node ? node->last : nullptr; e; e = e->prev)
        if (e->kind == GS_ENTRY_CHILD) return e->child;
    return nullptr;
}

// The text of the n-th token entry (0 = first); empty when there is none.
inline std::wstring TokenText(const GS_PARSE_LINE* node, unsigned n = 0) {
    for (GS_PARSE_ENTRY* e = node ? node->first : nullptr; e; e = e->next) {
        if (e->kind != GS_ENTRY_TOKEN) continue;
        if (n-- == 0) return e->text;
    }
    return std::wstring();
}

inline std::wstring LastTokenText(const GS_PARSE_LINE* node) {
    for (GS_PARSE_ENTRY* e = node ? node->last : nullptr; e; e = e->prev)
        if (e->kind == GS_ENTRY_TOKEN) return e->text;
    return std::wstring();
}

// An operand that only carries a C text (the callee and argument list of a call rule).
inline KTE_Operand TextOperand(const KTE_CText& ctext) {
    return KTE_Operand(KTE_Var(), ctext);
}

}  // namespace kte_compile
