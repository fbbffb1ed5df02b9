// The custom component's plug-in QV5_AVR_Custom (control class Custom, picture USER1): the user's
// component of the code file QV5_AVR_Custom.c.
#include "controls/custom/CustomTexts.h"
#include "controls/framework/custom/CustomModule.h"

QV_CUSTOM_CONTROL(custom, Custom)
