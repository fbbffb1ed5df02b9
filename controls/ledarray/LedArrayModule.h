#pragma once
// The plug-in's module: its count of live objects, and the class object of its property
// page (made by the page's window code in ui/).
#include "platform/com/ComServer.h"

namespace ledarray {

plat::ModuleLockCount& ModuleLocks();
HRESULT GetPageClassObject(REFIID riid, void** ppv);

}  // namespace ledarray
