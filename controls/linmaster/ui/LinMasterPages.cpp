// The pages of the plug-in's module definition, in its order.
#include "controls/framework/ui/PageModule.h"
#include "controls/linmaster/ui/LinMasterPropertyPage.h"

QV_CONTROL_PAGES(LinMasterPropertyPage)
