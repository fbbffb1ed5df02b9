/*
 * Owns the placed components and keeps their order, which is the order of adding. Add, Take,
 * TakeAll and Clear each draw a fresh version, so a reader holding an older number can tell that
 * the list changed. The selection is a bare pointer into the list, so removals must drop it along
 * with the component.
 */
#include "document/PlacedComponents.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>

#include "components/host/BVComponent.h"

namespace {

// Versions are unique across lists: a list made anew never repeats an old one's.
std::uint64_t NextComponentsVersion() {
    // The first version handed out is 1, so 0 can stand for no list seen yet.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

}  // namespace

PlacedComponents::PlacedComponents() : m_version(NextComponentsVersion()) {}
PlacedComponents::~PlacedComponents() = default;

BVComponent* PlacedComponents::Get(int index) const {
    return index >= 0 && index < Count() ? m_list[static_cast<size_t>(index)].get() : nullptr;
}

BVComponent* PlacedComponents::At(int index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("component index");
    return m_list[static_cast<size_t>(index)].get();
}

BVComponent* PlacedComponents::Find(const std::wstring& instanceName) const {
    for (const auto& c : m_list)
        if (c->FormatName(1) == instanceName) return c.get();
    return nullptr;
}

bool PlacedComponents::Contains(const BVComponent* component) const {
    return component && std::any_of(m_list.begin(), m_list.end(), [&](const auto& c) { return c.get() == component; });
}

// Gaps are filled first: with numbers 0, 1 and 3 taken for the class, n stops at 2.
LONG PlacedComponents::NextInstanceNumber(const GUID& clsid) const {
    for (LONG n = 0;; ++n) {
        bool used = false;
        for (const auto& c : m_list) used = used || (c->GetClassId() == clsid && c->GetInstanceNumber() == n);
        if (!used) return n;
    }
}

void PlacedComponents::Add(std::unique_ptr<BVComponent> component) {
    // Find and NextInstanceNumber dereference entries unchecked, so a null must not enter the
    // list.
    if (!component) return;
    m_list.push_back(std::move(component));
    m_version = NextComponentsVersion();
}

std::unique_ptr<BVComponent> PlacedComponents::Take(BVComponent* component) {
    auto it = std::find_if(m_list.begin(), m_list.end(), [component](const auto& c) { return c.get() == component; });
    if (!component || it == m_list.end()) return nullptr;
    // Ownership moves out before the erase, which would otherwise destroy the component.
    std::unique_ptr<BVComponent> taken = std::move(*it);
    m_list.erase(it);
    if (m_selected == component) m_selected = nullptr;
    m_version = NextComponentsVersion();
    return taken;
}

PlacedComponents::List PlacedComponents::TakeAll() {
    List taken = std::move(m_list);
    m_list.clear();
    m_selected = nullptr;
    m_version = NextComponentsVersion();
    return taken;
}

void PlacedComponents::Clear() {
    m_list.clear();
    m_selected = nullptr;
    m_version = NextComponentsVersion();
}
