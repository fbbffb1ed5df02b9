/* Code file of the kit's test control QV5_AVR_Fifth. %a is the instance's prefix. */
[MacroNames]
Count=2
1=Light
2=Dark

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

/*Macro_Light_Start*/
	%a_lit = 1;
/*Macro_Light_End*/

/*Macro_Dark_Start*/
	%a_lit = 0;
/*Macro_Dark_End*/
