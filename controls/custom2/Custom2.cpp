// The custom component's plug-in QV5_AVR_Custom2 (control class Custom2, picture USER2): the user's
// component of the code file QV5_AVR_Custom2.c.
#include "controls/custom2/Custom2Texts.h"
#include "controls/framework/custom/CustomModule.h"

QV_CUSTOM_CONTROL(custom2, Custom2)
