/* Code file of the host's test control: %I% is the instance number, %P% and %B% the port
   letter and bit of the Led pin. */
[MacroNames]
Count=8

/*DefinesCode_Start*/
static KT_UINT8 total_%I% = 0;
/*DefinesCode_End*/

/*InitialisationCode_Start*/
total_%I% = 0;
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_Add_Start*/
total_%I% = total_%I% + v * n;
return Helper(total_%I%) - 1;
/*Macro_Add_End*/

/*Macro_Mix_Start*/
return b + i + (KT_SINT32)strlen((const char*)s) + (KT_SINT32)(f * 10.0f);
/*Macro_Mix_End*/

/*Macro_SetPin_Start*/
DDR%P% |= (1 << %B%);
if (state) PORT%P% |= (1 << %B%); else PORT%P% &= ~(1 << %B%);
/*Macro_SetPin_End*/

/*Macro_WaitReady_Start*/
/*Macro_WaitReady_End*/

/*Macro_Name_Start*/
KT_UINT8 k = 0;
while (k + 1 < QVR_RETVAL_SIZE && k < MSZ_p && p[k]) { QVR_RETVAL[k] = p[k]; k++; }
if (k + 1 < QVR_RETVAL_SIZE) QVR_RETVAL[k++] = '-';
if (k + 1 < QVR_RETVAL_SIZE) QVR_RETVAL[k++] = '0' + %I%;
QVR_RETVAL[k] = 0;
/*Macro_Name_End*/

/*Macro_Half_Start*/
return x / 2;
/*Macro_Half_End*/

/*Macro_Helper_Start*/
return x + 1;
/*Macro_Helper_End*/

/*Macro_Send_Start*/
/*Macro_Send_End*/
