// The pages of the plug-in's module definition, in its order.
#include "controls/framework/ui/PageModule.h"
#include "controls/rc5/ui/RC5PropertyPage.h"

QV_CONTROL_PAGES(RC5PropertyPage)
