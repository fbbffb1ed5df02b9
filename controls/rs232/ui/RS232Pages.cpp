// The pages of the plug-in's module definition, in its order.
#include "controls/framework/ui/PageModule.h"
#include "controls/rs232/ui/RS232PropertyPage.h"

QV_CONTROL_PAGES(RS232PropertyPage)
