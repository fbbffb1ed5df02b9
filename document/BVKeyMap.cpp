/*
 * Keeps each key slot's name and value in step: both are cleared together, and both travel through
 * the archive as one pair.
 */
#include "document/BVKeyMap.h"

#include "platform/archive/Archive.h"
#include "platform/text/Text.h"

QV_IMPLEMENT_SERIAL(BVKeyMap, plat::Object, 1)

void BVKeyMap::ClearComponent(const std::wstring& name) {
    for (int i = 0; i < kSlots; ++i) {
        if (plat::EqualsNoCase(m_names[static_cast<size_t>(i)], name)) {
            m_names[static_cast<size_t>(i)].clear();
            m_values[static_cast<size_t>(i)] = 0;
        }
    }
}

void BVKeyMap::Clear() {
    for (auto& n : m_names) n.clear();
    m_values.fill(0);
}

void BVKeyMap::Serialize(plat::Archive& ar) {
    // No count is stored, so a changed kSlots would misread existing records and whatever follows
    // them.
    for (int i = 0; i < kSlots; ++i) {
        if (ar.IsStoring()) {
            ar << m_names[static_cast<size_t>(i)] << m_values[static_cast<size_t>(i)];
        } else {
            ar >> m_names[static_cast<size_t>(i)] >> m_values[static_cast<size_t>(i)];
        }
    }
}
