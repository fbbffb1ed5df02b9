/* Code file of the Zigbee control on a DORN controller: the module on the serial module whose
   bus and module number are %y and %z (the wide port of the control's one pin), set up by
   Configure with the control's settings as in the chip's own code file. %a is the instance's
   prefix. */
[Settings]
Description=Zigbee module
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=3
1=RTS
2=CTS
3=Sleep

[PinPort]
1=0
2=0
3=0

[PinDesiredBit]
1=0
2=1
3=2

[PinDirection]
1=1
2=0
3=1

[PinMustUsePort]
1=0
2=0
3=0

[PinMustUsePin]
1=0
2=0
3=0

[SamePortAsPinX]
1=-1
2=-1
3=-1

[PinValue]
1=0
2=0
3=0

[MacroNames]
Count=4
1=Configure
2=SendByte
3=ReceiveByte
4=Sleep

[MacroReturns]
1=void
2=void
3=KT_UINT8
4=void

[MacroIsPrivate]
1=0
2=0
3=0
4=0

[MacroParameters_SendByte]
Count=1
1=Data

[MacroParamTypes_SendByte]
1=KT_UINT8

[MacroParameters_Sleep]
Count=1
1=On

[MacroParamTypes_Sleep]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section. */

/*DefinesCode_Start*/
#define %a_MODULE_BUS %y
#define %a_MODULE %z
static const char %a_Name[] = "ATNI%b\r";
typedef char %a_NameLength[(sizeof(%a_Name) - 1 == %l) ? 1 : -1];
static const char %a_Settings[] =
	"ATCE%c\rATID%d\rATJN%e\rATNJ%f\rATNH%g\rATSC%i\rATSD%j\rATSP%k\rATCN\r";
static void %a_PutText(const char* text)
{
	while (*text)
		KT_DORN_UartSend(%a_MODULE_BUS, %a_MODULE, (KT_UINT8)*text++);
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	KT_DORN_UartInit(%a_MODULE_BUS, %a_MODULE, 9600);
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_Configure_Start*/
	KT_DORN_Delay(1100);
	%a_PutText("+++");
	KT_DORN_Delay(1100);
	%a_PutText(%a_Name);
	%a_PutText(%a_Settings);
/*Macro_Configure_End*/

/*Macro_SendByte_Start*/
	KT_DORN_UartSend(%a_MODULE_BUS, %a_MODULE, Data);
/*Macro_SendByte_End*/

/*Macro_ReceiveByte_Start*/
	return KT_DORN_UartReceive(%a_MODULE_BUS, %a_MODULE);
/*Macro_ReceiveByte_End*/

/*Macro_Sleep_Start*/
	KT_DORN_Sleep(%a_MODULE_BUS, %a_MODULE, On);
/*Macro_Sleep_End*/
