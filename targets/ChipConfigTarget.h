#pragma once
// The working chip of the project options as the programmer hand-shake sees it. The chip is
// asked for afresh at every call: choosing another chip in the hand-shake replaces it.
#include <functional>

#include "support/ProgrammerHandshake.h"
#include "targets/BVPICDevice.h"

class BVPICConfigTarget : public ProgrammerConfigTarget {
public:
    // chip gives the working chip (null for none); selectChip makes a named chip the working one.
    BVPICConfigTarget(std::function<BVPICDevice*()> chip, std::function<void(const std::wstring&)> selectChip)
        : m_chip(std::move(chip)), m_select(std::move(selectChip)) {}

    std::wstring GetChipName() const override;
    std::int32_t GetConfigValue(int i) const override;
    // A chip that fixes its configuration keeps it.
    void SetConfigWords(const std::array<std::int32_t, kHandshakeConfigValues>& values,
                        const std::array<std::wstring, kHandshakeConfigValues>& names) override;
    void SetConfigOptions(const std::vector<std::wstring>& options) override;
    void SelectChip(const std::wstring& name) override;

private:
    std::function<BVPICDevice*()> m_chip;
    std::function<void(const std::wstring&)> m_select;
};
