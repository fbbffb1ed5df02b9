/* Code file of the one-wire control QV5_AVR_One_Wire for industrial controller targets: the
   bus is a pin of a module, driven by the controller's module calls. %a is the instance's
   prefix, %b 1 when the bytes read are checked with the bus's CRC-8, %d the pin's bit, %x
   and %y the module's bus and number (an unconnected pin stops the compile). */
[Settings]
Description=One-wire bus
IsAnalogue=0
MultipleAllowed=1

[Pins]
Count=1
1=One-wire bus

[PinPort]
1=0

[PinDesiredBit]
1=0

[PinDirection]
1=3

[PinMustUsePort]
1=0

[PinMustUsePin]
1=0

[SamePortAsPinX]
1=-1

[PinValue]
1=1

[MacroNames]
Count=7
1=OW_Reset
2=OW_WriteBit
3=OW_ReadBit
4=OW_WriteByte
5=OW_ReadByte
6=OW_ClearCRC
7=OW_GetCRC

[MacroReturns]
1=KT_UINT8
2=void
3=KT_UINT8
4=void
5=KT_UINT8
6=void
7=KT_UINT8

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0
6=0
7=0

[MacroParameters_OW_WriteBit]
Count=1
1=Value

[MacroParamTypes_OW_WriteBit]
1=KT_UINT8

[MacroParameters_OW_WriteByte]
Count=1
1=Data

[MacroParamTypes_OW_WriteByte]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#define %a_MODULE_BUS %x
#define %a_MODULE %y
#define %a_BIT %d
#define %a_USE_CRC %b
KT_UINT8 %a_Crc = 0;
static void %a_CrcAdd(KT_UINT8 data)
{
	KT_UINT8 i;
	for (i = 0; i < 8; i++) {
		KT_UINT8 mix = (%a_Crc ^ data) & 1;
		%a_Crc >>= 1;
		if (mix)
			%a_Crc ^= 0x8C;
		data >>= 1;
	}
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_OW_Reset_Start*/
	return KT_DORN_OneWireReset(%a_MODULE_BUS, %a_MODULE, %a_BIT);
/*Macro_OW_Reset_End*/

/*Macro_OW_WriteBit_Start*/
	KT_DORN_OneWireSlot(%a_MODULE_BUS, %a_MODULE, %a_BIT, Value != 0);
/*Macro_OW_WriteBit_End*/

/*Macro_OW_ReadBit_Start*/
	return KT_DORN_OneWireSlot(%a_MODULE_BUS, %a_MODULE, %a_BIT, 1);
/*Macro_OW_ReadBit_End*/

/*Macro_OW_WriteByte_Start*/
	KT_UINT8 i;
	for (i = 0; i < 8; i++) {
		KT_DORN_OneWireSlot(%a_MODULE_BUS, %a_MODULE, %a_BIT, Data & 1);
		Data >>= 1;
	}
/*Macro_OW_WriteByte_End*/

/*Macro_OW_ReadByte_Start*/
	KT_UINT8 i, data = 0;
	for (i = 0; i < 8; i++)
		data |= (KT_UINT8)(KT_DORN_OneWireSlot(%a_MODULE_BUS, %a_MODULE, %a_BIT, 1) << i);
	if (%a_USE_CRC)
		%a_CrcAdd(data);
	return data;
/*Macro_OW_ReadByte_End*/

/*Macro_OW_ClearCRC_Start*/
	%a_Crc = 0;
/*Macro_OW_ClearCRC_End*/

/*Macro_OW_GetCRC_Start*/
	return %a_Crc;
/*Macro_OW_GetCRC_End*/
