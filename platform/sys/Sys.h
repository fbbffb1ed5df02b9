#pragma once
// Process-level facts: where the program lives, where its temporary files and
// settings go, and the environment.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/PlatformApi.h"

QV_PLATFORM_API_BEGIN

namespace plat {

// The folder holding the running executable (no trailing separator).
std::wstring ProgramFolder();
// A file or folder inside the program folder.
std::wstring ProgramPath(const std::wstring& relative);

// This process's own temporary folder, made on first use under TMPDIR (mkdtemp) and
// removed at exit; ends with "/". Fixed temporary names live inside it, so parallel
// processes and other users cannot collide with them or plant links. Empty when it
// cannot be made.
std::wstring TempFolder();

// The settings folder: $QV_SETTINGS_DIR when set, else $XDG_CONFIG_HOME/Vantrelco,
// else ~/.config/Vantrelco. Created when missing. No trailing separator.
std::wstring SettingsFolder();

std::optional<std::wstring> GetEnv(const std::wstring& name);
void SetEnv(const std::wstring& name, const std::wstring& value);
void UnsetEnv(const std::wstring& name);

// Milliseconds of a steady clock, wrapping at 32 bits (the tick count runs are paced by).
std::uint32_t TickCount();

}  // namespace plat

QV_PLATFORM_API_END
