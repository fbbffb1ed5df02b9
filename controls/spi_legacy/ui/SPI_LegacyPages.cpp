// The pages of the plug-in's module definition, in its order.
#include "controls/framework/ui/PageModule.h"
#include "controls/spi_legacy/ui/SPIPropertyPage.h"

QV_CONTROL_PAGES(SPIPropertyPage)
