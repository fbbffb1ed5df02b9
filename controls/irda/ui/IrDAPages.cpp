// The pages of the plug-in's module definition, in its order.
#include "controls/framework/ui/PageModule.h"
#include "controls/irda/ui/IrDAPropertyPage.h"

QV_CONTROL_PAGES(IrDAPropertyPage)
