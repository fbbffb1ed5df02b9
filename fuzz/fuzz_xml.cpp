// Feeds arbitrary bytes to the XML reader and walks whatever tree comes back.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzBound.h"
#include "support/XMLReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    XMLReader reader;
    XMLTagPtr root(reader.LoadBytes(std::span<const std::uint8_t>(data, size)));
    if (!root) return 0;

    // Visit every tag in document order without recursion, using the lookups on the way.
    size_t visited = 0;
    const XMLTag* tag = root.Get();
    while (tag) {
        ++visited;
        for (const XMLAttribute* a = tag->firstAttribute; a; a = a->nextAttribute) {
            if (tag->FindAttribute(a->name) != a) __builtin_trap();
            (void)XmlEscape(a->value);
        }
        if (!tag->name.empty() && tag->parent && tag->parent->FindChild(tag->name) == nullptr) __builtin_trap();
        (void)tag->FindPath(L"..");
        (void)tag->GetAttributeInt(L"x", 0);
        if (tag->firstChild) {
            tag = tag->firstChild;
            continue;
        }
        while (tag && !tag->nextSibling) tag = tag->parent;
        if (tag) tag = tag->nextSibling;
    }

    // Moving the first child to the end and back keeps the tree whole.
    if (XMLTag* first = root->firstChild; first && root->lastChild != first) {
        XMLTag* last = root->lastChild;
        first->InsertAfter(last);
        first->InsertBefore(root->firstChild);
    }
    return visited ? 0 : 1;
}
