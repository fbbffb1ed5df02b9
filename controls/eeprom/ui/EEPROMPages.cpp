// The pages of the plug-in's module definition, in its order.
#include "controls/eeprom/ui/EEPROMPropertyPage.h"
#include "controls/framework/ui/PageModule.h"

QV_CONTROL_PAGES(EEPROMPropertyPage)
