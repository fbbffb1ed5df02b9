// The pages of the plug-in's module definition, in its order.
#include "controls/framework/ui/PageModule.h"
#include "controls/pwm/ui/PwmPropertyPage.h"

QV_CONTROL_PAGES(PwmPropertyPage)
