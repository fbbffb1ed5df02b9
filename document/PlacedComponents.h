#pragma once
// The project's placed components in the project's order (the order of the file, the panel
// and the generated code), with the one selected in the explorer or on the panel.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

class BVComponent;

class PlacedComponents {
public:
    using List = std::vector<std::unique_ptr<BVComponent>>;

    PlacedComponents();
    ~PlacedComponents();
    PlacedComponents(const PlacedComponents&) = delete;
    PlacedComponents& operator=(const PlacedComponents&) = delete;

    int Count() const { return static_cast<int>(m_list.size()); }
    bool empty() const { return m_list.empty(); }
    size_t size() const { return m_list.size(); }
    // Null outside the list.
    BVComponent* Get(int index) const;
    // Throws std::out_of_range outside the list.
    BVComponent* At(int index) const;
    // The component of that instance name ("LCD1"); null when none has it.
    BVComponent* Find(const std::wstring& instanceName) const;
    bool Contains(const BVComponent* component) const;
    // The lowest instance number, from 0, that no component of that class has.
    LONG NextInstanceNumber(const GUID& clsid) const;

    // Appends the component (a null one is ignored).
    void Add(std::unique_ptr<BVComponent> component);
    // The component taken out of the list (it stops being the selection); null when it is
    // not one of the list's.
    std::unique_ptr<BVComponent> Take(BVComponent* component);
    // The whole list taken out; this one is left empty, with no selection.
    List TakeAll();
    void Clear();

    // The selected component; the list does not check it (the document does).
    void Select(BVComponent* component) { m_selected = component; }
    BVComponent* GetSelection() const { return m_selected; }
    // The selected component while it is still one of the list's; null otherwise.
    BVComponent* GetPlacedSelection() const { return Contains(m_selected) ? m_selected : nullptr; }

    // Changes whenever a component comes or goes (unique across lists).
    std::uint64_t GetVersion() const { return m_version; }

    const List& GetList() const { return m_list; }
    List::iterator begin() { return m_list.begin(); }
    List::iterator end() { return m_list.end(); }
    List::const_iterator begin() const { return m_list.begin(); }
    List::const_iterator end() const { return m_list.end(); }

private:
    List m_list;
    BVComponent* m_selected = nullptr;
    std::uint64_t m_version;
};
