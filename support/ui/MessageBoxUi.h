#pragma once
// The message boxes of the support library shown as real dialogs: installs the hook of
// ShowMessageBox and the prompt of dialog data exchange (which then goes through
// ShowMessageBox, so batch mode logs it instead of blocking).
#include <vector>

#include "platform/types.h"
#include "platform/ui/MessageDialog.h"
#include "support/SupportApi.h"

QV_SUPPORT_API void InstallMessageBoxHook();

// The buttons, default button index and Escape answer (0 none) of a box type.
struct MessageBoxLayout {
    std::vector<plat::ui::MessageButton> buttons;
    size_t defaultIndex = 0;
    int escapeId = 0;
    plat::ui::MessageIcon icon = plat::ui::MessageIcon::None;
};
QV_SUPPORT_API MessageBoxLayout MessageBoxLayoutOf(UINT type);

// The language texts of the data-exchange failures (the framework's numbers).
inline constexpr UINT AFX_IDP_PARSE_INT = 0xF110;
inline constexpr UINT AFX_IDP_PARSE_REAL = 0xF111;
inline constexpr UINT AFX_IDP_PARSE_INT_RANGE = 0xF112;
inline constexpr UINT AFX_IDP_PARSE_REAL_RANGE = 0xF113;
inline constexpr UINT AFX_IDP_PARSE_STRING_SIZE = 0xF114;
