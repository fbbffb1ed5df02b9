// The pages of the plug-in's module definition, in its order.
#include "controls/framework/ui/PageModule.h"
#include "tests/controls/kit/fifth/ui/FifthPropertyPage.h"

QV_CONTROL_PAGES(FifthPropertyPage)
