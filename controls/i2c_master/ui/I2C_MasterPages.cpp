// The pages of the plug-in's module definition, in its order.
#include "controls/framework/ui/PageModule.h"
#include "controls/i2c_master/ui/I2CPropertyPage.h"

QV_CONTROL_PAGES(I2CPropertyPage)
