// The pages of the plug-in's module definition, in its order.
#include "controls/7seg4/ui/Seg4PropertyPage.h"
#include "controls/framework/ui/PageModule.h"

QV_CONTROL_PAGES(Seg4PropertyPage)
