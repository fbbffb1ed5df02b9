#include "platform/com/PropertyPage.h"

#include <cstdlib>
#include <cstring>

#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

void* CoTaskMemAlloc(size_t bytes) {
    return std::malloc(bytes ? bytes : 1);
}

void CoTaskMemFree(void* block) {
    std::free(block);
}

namespace plat {

LPOLESTR TaskMemString(const std::wstring& text) {
    const std::u16string units = ToUtf16(text);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((units.size() + 1) * sizeof(OLECHAR)));
    if (!copy) return nullptr;
    std::memcpy(copy, units.data(), units.size() * sizeof(OLECHAR));
    copy[units.size()] = 0;
    return copy;
}

std::vector<CLSID> GetPropertyPageIds(IUnknown* object) {
    std::vector<CLSID> ids;
    ComPtr<ISpecifyPropertyPages> specify;
    if (!object || FAILED(specify.QueryFrom(object))) return ids;
    CAUUID pages;
    if (FAILED(specify->GetPages(&pages))) return ids;
    ids.assign(pages.pElems, pages.pElems + pages.cElems);
    CoTaskMemFree(pages.pElems);
    return ids;
}

}  // namespace plat
