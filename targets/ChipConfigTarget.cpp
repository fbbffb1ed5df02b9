/*
 * Forwards the hand-shake's requests to whichever chip the m_chip callback returns at that moment
 * and keeps no chip data itself. Without a callback or a chip, reads give an empty name or -1, and
 * the two setters do nothing.
 */
#include "targets/ChipConfigTarget.h"

// SetConfigWords passes its arrays straight on to the chip, so both constants have to change
// together.
static_assert(kHandshakeConfigValues == BVPICDevice::kMaxConfigWords);

std::wstring BVPICConfigTarget::GetChipName() const {
    const BVPICDevice* chip = m_chip ? m_chip() : nullptr;
    return chip ? chip->GetChipName() : std::wstring();
}

std::int32_t BVPICConfigTarget::GetConfigValue(int i) const {
    const BVPICDevice* chip = m_chip ? m_chip() : nullptr;
    return chip ? chip->GetConfigValue(i) : -1;
}

void BVPICConfigTarget::SetConfigWords(const std::array<std::int32_t, kHandshakeConfigValues>& values,
                                       const std::array<std::wstring, kHandshakeConfigValues>& names) {
    if (BVPICDevice* chip = m_chip ? m_chip() : nullptr) chip->SetConfigWords(values, names);
}

void BVPICConfigTarget::SetConfigOptions(const std::vector<std::wstring>& options) {
    if (BVPICDevice* chip = m_chip ? m_chip() : nullptr) chip->SetConfigOptions(options);
}

void BVPICConfigTarget::SelectChip(const std::wstring& name) {
    if (m_select) m_select(name);
}
