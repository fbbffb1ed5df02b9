/* Code file of the custom component QV5_AVR_Custom: the user's own component, edited by the user.
   Its whole definition is here: the description, the pins, the macros and their C. The ten
   values of a placed component's page take the places of %a to %j in the C below; this
   sample counts its calls and keeps value 1 as its name. */
[Settings]
Description=User component 1
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=0

[MacroNames]
Count=3
1=Count
2=Read
3=Add

[MacroReturns]
1=void
2=KT_UINT8
3=void

[MacroIsPrivate]
1=0
2=0
3=0

[MacroParameters_Add]
Count=1
1=Amount

[MacroParamTypes_Add]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
KT_UINT8 USER1_Count = 0;
static const char USER1_Name[] = "%a";
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	USER1_Count = 0;
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_Count_Start*/
	USER1_Count++;
/*Macro_Count_End*/

/*Macro_Read_Start*/
	return USER1_Count;
/*Macro_Read_End*/

/*Macro_Add_Start*/
	USER1_Count += Amount;
/*Macro_Add_End*/
