#pragma once
// The custom component: a control whose whole definition (description, pins, macros and all
// of its C) is the user's code file, with ten label and value pairs of each placed instance;
// the values take the places of "%a" to "%j" in its C, the labels are the user's names for
// them. It reads nothing of the target's device file.
#include <array>
#include <string>

#include "controls/framework/TemplateControl.h"

class CustomControl : public TemplateControl {
public:
    static constexpr int kPairs = 10;

    const std::wstring& Label(int n) const { return m_labels.at(static_cast<size_t>(n - 1)); }
    const std::wstring& Value(int n) const { return m_values.at(static_cast<size_t>(n - 1)); }

protected:
    CustomControl(plat::ModuleLockCount& locks, std::wstring libraryPath, ControlIdentity identity,
                  Language::StringTable strings);

    PlaceholderTable Placeholders() override;

private:
    static ControlIdentity AsCustom(ControlIdentity identity);
    static framework::PropertyTable Properties();

    std::array<std::wstring, kPairs> m_labels, m_values;
};
