// The pages of the plug-in's module definition, in its order.
#include "controls/custom2/ui/Custom2PropertyPage.h"
#include "controls/framework/ui/PageModule.h"

QV_CONTROL_PAGES(Custom2PropertyPage)
