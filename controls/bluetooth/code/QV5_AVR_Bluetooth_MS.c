/* Code file of the Bluetooth control on a DORN controller: the module on the serial module
   whose bus and module number are %x and %y (the wide port of the control's one pin), with up
   to four command scripts (%m in use, %n to %q their literals) that SendScript sends. */
[Settings]
Description=Bluetooth module
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=2
1=RTS
2=CTS

[PinPort]
1=3
2=3

[PinDesiredBit]
1=5
2=4

[PinDirection]
1=1
2=0

[PinMustUsePort]
1=0
2=0

[PinMustUsePin]
1=0
2=0

[SamePortAsPinX]
1=-1
2=-1

[PinValue]
1=0
2=0

[MacroNames]
Count=3
1=SendScript
2=SendByte
3=ReceiveByte

[MacroReturns]
1=void
2=void
3=KT_UINT8

[MacroIsPrivate]
1=0
2=0
3=0

[MacroParameters_SendScript]
Count=1
1=Script

[MacroParamTypes_SendScript]
1=KT_UINT8

[MacroParameters_SendByte]
Count=1
1=Data

[MacroParamTypes_SendByte]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section. */

/*DefinesCode_Start*/
#define %a_MODULE_BUS %x
#define %a_MODULE %y
#define %a_SCRIPTS %m
static const char %a_Script1[] = "%n";
static const char %a_Script2[] = "%o";
static const char %a_Script3[] = "%p";
static const char %a_Script4[] = "%q";
#define %a_Put(data) KT_DORN_UartSend(%a_MODULE_BUS, %a_MODULE, (data))
#define %a_Get() KT_DORN_UartReceive(%a_MODULE_BUS, %a_MODULE)
static void %a_PutText(const char* text)
{
	while (*text)
		%a_Put((KT_UINT8)*text++);
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	KT_DORN_UartInit(%a_MODULE_BUS, %a_MODULE, %l);
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_SendScript_Start*/
	if (Script < 1 || Script > %a_SCRIPTS)
		return;
	if (Script == 1)
		%a_PutText(%a_Script1);
	else if (Script == 2)
		%a_PutText(%a_Script2);
	else if (Script == 3)
		%a_PutText(%a_Script3);
	else
		%a_PutText(%a_Script4);
/*Macro_SendScript_End*/

/*Macro_SendByte_Start*/
	%a_Put(Data);
/*Macro_SendByte_End*/

/*Macro_ReceiveByte_Start*/
	return %a_Get();
/*Macro_ReceiveByte_End*/
