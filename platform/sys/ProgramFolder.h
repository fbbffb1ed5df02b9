#pragma once
// A program kept outside the program folder (a test program) names the program folder that
// ProgramFolder answers; empty returns to the running executable's own folder.
#include <string>

#include "platform/PlatformApi.h"

QV_PLATFORM_API_BEGIN

namespace plat {

void SetProgramFolder(const std::wstring& folder);

}  // namespace plat

QV_PLATFORM_API_END
