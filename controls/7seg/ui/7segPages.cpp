// The pages of the plug-in's module definition, in its order.
#include "controls/7seg/ui/Seg1PropertyPage.h"
#include "controls/framework/ui/PageModule.h"

QV_CONTROL_PAGES(Seg1PropertyPage)
