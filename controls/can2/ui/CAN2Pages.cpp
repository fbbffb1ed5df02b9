// The pages of the plug-in's module definition, in its order.
#include "controls/can2/ui/Can2Pages.h"

#include "controls/framework/ui/PageModule.h"

QV_CONTROL_PAGES(General, TXBuffer0, TXBuffer1, TXBuffer2, RXBuffer0, RXBuffer1)
