/* Code file of the RFID reader control QV5_AVR_RFID_MS: a tag reader module that answers
   serial commands at 9600 baud and raises its ready line while a tag is in its field.
   It runs on a module of an industrial controller.
   %a instance prefix, %b the hardware UART (0 for the software one), %c %d the TX pin's
   bit and port letter, %e %f the RX pin's, %g %h the ready pin's, %i the tag family (0
   MC200, 1 H400x, 2 Hitag1, 3 Hitag2, 4 Mifare 1K/4K, 5 ICODE), %x and %y the module's bus and number (an unconnected ready pin stops the compile). */
[Settings]
Description=RFID reader
IsAnalogue=0
MultipleAllowed=1

[Pins]
Count=3
1=RDY
2=TX
3=RX

[PinPort]
1=0
2=0
3=0

[PinDesiredBit]
1=2
2=1
3=0

[PinDirection]
1=0
2=1
3=0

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
2=1
3=0

[MacroNames]
Count=4
1=Initialise
2=TagPresent
3=ReadTag
4=GetTagByte

[MacroReturns]
1=void
2=KT_UINT8
3=KT_UINT8
4=KT_UINT8

[MacroIsPrivate]
1=0
2=0
3=0
4=0

[MacroParameters_GetTagByte]
Count=1
1=Index

[MacroParamTypes_GetTagByte]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
/* The reader on a module of the controller: its ready line is the module's pin. */
#define %a_MODULE_BUS %x
#define %a_MODULE %y
#define %a_RDY_BIT %g
#define %a_PROTOCOL %i
#define %a_BAUD 9600UL
KT_UINT8 %a_Tag[8];
#define %a_READY() KT_DORN_ReadPin(%a_MODULE_BUS, %a_MODULE, %a_RDY_BIT)
static void %a_Setup(void)
{
	KT_DORN_UartOpen(%a_MODULE_BUS, %a_MODULE, %a_BAUD);
}
static void %a_Put(KT_UINT8 ch)
{
	KT_DORN_UartWrite(%a_MODULE_BUS, %a_MODULE, ch);
}
static KT_SINT16 %a_Get(void)
{
	return KT_DORN_UartRead(%a_MODULE_BUS, %a_MODULE);
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	%a_Setup();
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_Initialise_Start*/
	%a_Setup();
/*Macro_Initialise_End*/

/*Macro_TagPresent_Start*/
	return %a_READY();
/*Macro_TagPresent_End*/

/*Macro_ReadTag_Start*/
	/* The read command names the tag family; the reader answers its length and the bytes. */
	KT_SINT16 ch;
	KT_UINT8 i, length;
	%a_Put(0x52);
	%a_Put(%a_PROTOCOL);
	ch = %a_Get();
	if (ch < 0)
		return 0;
	length = (KT_UINT8)ch;
	for (i = 0; i < length; i++) {
		ch = %a_Get();
		if (ch < 0)
			return 0;
		if (i < sizeof(%a_Tag))
			%a_Tag[i] = (KT_UINT8)ch;
	}
	return 1;
/*Macro_ReadTag_End*/

/*Macro_GetTagByte_Start*/
	return Index < sizeof(%a_Tag) ? %a_Tag[Index] : 0;
/*Macro_GetTagByte_End*/
