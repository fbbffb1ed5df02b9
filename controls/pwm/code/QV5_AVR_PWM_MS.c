/* Code file of the PWM control QV5_AVR_PWM for industrial controller targets: the output is a
   module's. %x is the module's bus and %y its number on it. */

[MacroNames]
Count=5
1=PWM_Enable
2=PWM_Disable
3=PWM_SetDutyCycle
4=PWM_ChangePeriod
5=PWM_SetDutyCycle10bit

[MacroReturns]
1=void
2=void
3=void
4=void
5=void

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0

[MacroParameters_PWM_SetDutyCycle]
Count=1
1=Duty

[MacroParamTypes_PWM_SetDutyCycle]
1=KT_UINT8

[MacroParameters_PWM_ChangePeriod]
Count=2
1=Period
2=Prescaler

[MacroParamTypes_PWM_ChangePeriod]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_PWM_SetDutyCycle10bit]
Count=2
1=DutyHigh
2=DutyLow

[MacroParamTypes_PWM_SetDutyCycle10bit]
1=KT_UINT8
2=KT_UINT8

[CodeBlocks]

/*DefinesCode_Start*/
#define %a_BUS %x
#define %a_MODULE %y
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_PWM_Enable_Start*/
	KT_DORN_PwmEnable(%a_BUS, %a_MODULE, 1);
/*Macro_PWM_Enable_End*/

/*Macro_PWM_Disable_Start*/
	KT_DORN_PwmEnable(%a_BUS, %a_MODULE, 0);
/*Macro_PWM_Disable_End*/

/*Macro_PWM_SetDutyCycle_Start*/
	KT_DORN_PwmDuty(%a_BUS, %a_MODULE, Duty);
/*Macro_PWM_SetDutyCycle_End*/

/*Macro_PWM_ChangePeriod_Start*/
	KT_DORN_PwmPeriod(%a_BUS, %a_MODULE, Period, Prescaler);
/*Macro_PWM_ChangePeriod_End*/

/*Macro_PWM_SetDutyCycle10bit_Start*/
	KT_DORN_PwmDuty(%a_BUS, %a_MODULE, (KT_UINT8)(((DutyHigh & 3) << 6) | (DutyLow >> 2)));
/*Macro_PWM_SetDutyCycle10bit_End*/
