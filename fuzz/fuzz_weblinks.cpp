// Arbitrary bytes as the web-links catalogue a server answers: parsed and checked as the
// explorer does, and every entry's filters, placeholders and site test run as its pane would
// run them. A catalogue that does not parse leaves the one before in place.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzBound.h"
#include "explorer/MacroTreeWebLinks.h"
#include "platform/text/Text.h"
#include "support/XMLReader.h"

namespace {

// Walks the tree without recursion, as deep as the reader gave it.
void VisitEntries(const XMLTag& root, const WebLinkProgramInfo& program, const std::wstring& site) {
    const XMLTag* tag = root.firstChild;
    while (tag) {
        if (tag->name == L"entry") {
            for (const XMLTag* filter = tag->firstChild; filter; filter = filter->nextSibling)
                if (filter->NameIs(L"filter")) (void)WebLinkFilterExcludes(*filter, program);
            const std::wstring link = ReplaceWebLinkPlaceholders(tag->GetAttribute(L"link", L""), program);
            (void)WebLinkInSite(link, site);
            (void)ReplaceWebLinkPlaceholders(tag->GetAttribute(L"name", L""), program);
        }
        if (tag->firstChild && tag->name == L"title") {
            tag = tag->firstChild;
            continue;
        }
        while (tag && !tag->nextSibling) {
            tag = tag->parent;
            if (tag == &root) tag = nullptr;
        }
        if (tag) tag = tag->nextSibling;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    const std::wstring text = plat::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    WebLinkCatalogue catalogue;
    if (!catalogue.LoadText(L"<catalogue><title name=\"Before\"/></catalogue>")) std::abort();
    const XMLTag* before = catalogue.GetTree();
    if (!catalogue.LoadText(text)) {
        if (catalogue.GetTree() != before) std::abort();
        return 0;
    }
    if (!catalogue.HasCatalogue()) std::abort();
    VisitEntries(*catalogue.GetTree(), catalogue.program, catalogue.site);
    return 0;
}
