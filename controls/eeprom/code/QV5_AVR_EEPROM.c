/* Code file of the EEPROM control QV5_AVR_EEPROM: the chip's own EEPROM, one byte a cell,
   read and written through the C library's EEPROM calls. The read macro comes first and the
   write macro second: the simulation knows them by their places. No placeholders. */
[Settings]
Description=EEPROM
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=0

[MacroNames]
Count=2
1=Read
2=Write

[VisibleMacroNames]
1=Read
2=Write

[MacroReturns]
1=KT_UINT8
2=void

[MacroIsPrivate]
1=0
2=0

[MacroParameters_Read]
Count=1
1=Address

[MacroParamTypes_Read]
1=KT_UINT16

[MacroParameters_Write]
Count=2
1=Address
2=Data

[MacroParamTypes_Write]
1=KT_UINT16
2=KT_UINT16

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#include <avr/eeprom.h>
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_Read_Start*/
	eeprom_busy_wait();
	return eeprom_read_byte((const KT_UINT8*)Address);
/*Macro_Read_End*/

/*Macro_Write_Start*/
	eeprom_busy_wait();
	eeprom_write_byte((KT_UINT8*)Address, (KT_UINT8)Data);
/*Macro_Write_End*/
