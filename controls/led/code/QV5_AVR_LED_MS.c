/* Code file of the LED control QV5_AVR_LED for industrial controller targets: the LED is an
   output of a module. %a is the module's number on its bus, %b the module's bus, %c the
   output's bit and %d the LED's polarity (1 lit while the output is on). */
[MacroNames]
Count=2
1=LED_ON
2=LED_OFF

[MacroReturns]
1=void
2=void

[MacroIsPrivate]
1=0
2=0

[CodeBlocks]

/*DefinesCode_Start*/
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_LED_ON_Start*/
	KT_DORN_WriteOutput(%b, %a, %c, %d);
/*Macro_LED_ON_End*/

/*Macro_LED_OFF_Start*/
	KT_DORN_WriteOutput(%b, %a, %c, !%d);
/*Macro_LED_OFF_End*/
