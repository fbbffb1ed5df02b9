// The pages of the plug-in's module definition, in its order.
#include "controls/fat16/ui/FAT16PropertyPage.h"
#include "controls/framework/ui/PageModule.h"

QV_CONTROL_PAGES(FAT16PropertyPage)
