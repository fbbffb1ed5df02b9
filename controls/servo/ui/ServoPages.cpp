// The pages of the plug-in's module definition, in its order.
#include "controls/framework/ui/PageModule.h"
#include "controls/servo/ui/ServoPropertyPage.h"

QV_CONTROL_PAGES(ServoPropertyPage)
