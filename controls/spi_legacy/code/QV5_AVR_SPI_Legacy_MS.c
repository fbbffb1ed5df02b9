/* Code file of the SPI control QV5_AVR_SPI_Legacy for the industrial controller: its SPI
   terminal is the one pin the host connects, on the wide port %x * 256 + %y (the controller's
   own SPI code is not written yet; this file drives the AVR SPI as the plain code file does).
   An SPI master on the chip's SPI peripheral
   (%b 1 to 4: SPI channel 1 to 4, SPI0 to SPI3) or, with %b 0, a software SPI whose data output
   is bit %c of port %d, data input bit %e of port %f and clock bit %g of port %h. %i is the mode
   number 0 to 7: bit 0 set for the clock idle low, bit 1 set when data is sampled on the clock's
   second edge, bit 2 set when the input is sampled in the middle of the data output time (the
   AVR always samples there). %j is the clock divider (4, 16 or 64). Two enable pins, active low:
   the DAC enable on bit %l of port %m and the NVM enable on bit %n of port %o. */
[Settings]
Description=SPI Legacy
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=5
1=DAC_EN
2=NVM_EN
3=SDO
4=SCK
5=SDI

[PinPort]
1=1
2=1
3=1
4=1
5=1

[PinDesiredBit]
1=7
2=6
3=3
4=5
5=4

[PinDirection]
1=0
2=0
3=0
4=0
5=1

[PinMustUsePort]
1=0
2=0
3=0
4=0
5=0

[PinMustUsePin]
1=0
2=0
3=0
4=0
5=0

[SamePortAsPinX]
1=-1
2=-1
3=-1
4=-1
5=-1

[PinValue]
1=1
2=1
3=0
4=0
5=0

[MacroNames]
Count=5
1=SPI_Init
2=SPI_DAC_Enable
3=SPI_Send_Char
4=SPI_NVM_Enable
5=SPI_Get_Char

[MacroReturns]
1=void
2=void
3=void
4=void
5=KT_UINT8

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0

[MacroParameters_SPI_Init]
Count=0

[MacroParameters_SPI_DAC_Enable]
Count=1
1=nState

[MacroParamTypes_SPI_DAC_Enable]
1=KT_UINT8

[MacroParameters_SPI_Send_Char]
Count=1
1=nChar

[MacroParamTypes_SPI_Send_Char]
1=KT_UINT8

[MacroParameters_SPI_NVM_Enable]
Count=1
1=nState

[MacroParamTypes_SPI_NVM_Enable]
1=KT_UINT8

[MacroParameters_SPI_Get_Char]
Count=0

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#include <avr/io.h>
#ifndef QVSPI_DDR_b
#define QVSPI_DDR_a DDRA
#define QVSPI_DDR_b DDRB
#define QVSPI_DDR_c DDRC
#define QVSPI_DDR_d DDRD
#define QVSPI_DDR_e DDRE
#define QVSPI_DDR_f DDRF
#define QVSPI_DDR_g DDRG
#define QVSPI_DDR_h DDRH
#define QVSPI_PORT_a PORTA
#define QVSPI_PORT_b PORTB
#define QVSPI_PORT_c PORTC
#define QVSPI_PORT_d PORTD
#define QVSPI_PORT_e PORTE
#define QVSPI_PORT_f PORTF
#define QVSPI_PORT_g PORTG
#define QVSPI_PORT_h PORTH
#define QVSPI_PIN_a PINA
#define QVSPI_PIN_b PINB
#define QVSPI_PIN_c PINC
#define QVSPI_PIN_d PIND
#define QVSPI_PIN_e PINE
#define QVSPI_PIN_f PINF
#define QVSPI_PIN_g PING
#define QVSPI_PIN_h PINH
#endif
#define %a_CHANNEL %b
#define %a_TERMINAL_HIGH %x
#define %a_TERMINAL_LOW %y
#define %a_MODE %i
#define %a_DIVIDER %j
#define %a_CPOL (((%a_MODE) & 1) ? 0 : 1)
#define %a_CPHA (((%a_MODE) & 2) ? 1 : 0)
#define %a_ROUTINE static __attribute__((unused))
/* The SPI control register's bits, alike on every AVR. */
#define %a_SPE 6
#define %a_MSTR 4
#define %a_CPOL_BIT 3
#define %a_CPHA_BIT 2
#define %a_SPR0 0
#define %a_SPR1 1
#define %a_SPIF 7
/* The hardware SPI's registers and its pins on port B (MOSI, SCK, SS) by chip family. */
#if %a_CHANNEL == 1 && defined(SPCR)
#define %a_SPCR SPCR
#define %a_SPSR SPSR
#define %a_SPDR SPDR
#elif (%a_CHANNEL == 1 && defined(SPCR0)) || (%a_CHANNEL == 2 && defined(SPCR1))
#if %a_CHANNEL == 1
#define %a_SPCR SPCR0
#define %a_SPSR SPSR0
#define %a_SPDR SPDR0
#else
#define %a_SPCR SPCR1
#define %a_SPSR SPSR1
#define %a_SPDR SPDR1
#endif
#elif %a_CHANNEL != 0
#error "SPI: the target has no such SPI channel"
#endif
#if %a_CHANNEL != 0
#if defined(__AVR_ATmega640__) || defined(__AVR_ATmega1280__) || defined(__AVR_ATmega1281__) || \
    defined(__AVR_ATmega2560__) || defined(__AVR_ATmega2561__) || defined(__AVR_ATmega128__) || \
    defined(__AVR_ATmega64__)
#define %a_HW_PINS ((1 << 2) | (1 << 1) | (1 << 0))
#elif defined(__AVR_ATmega16__) || defined(__AVR_ATmega32__) || defined(__AVR_ATmega164P__) || \
    defined(__AVR_ATmega324P__) || defined(__AVR_ATmega644P__) || defined(__AVR_ATmega1284P__)
#define %a_HW_PINS ((1 << 5) | (1 << 7) | (1 << 4))
#else
#define %a_HW_PINS ((1 << 3) | (1 << 5) | (1 << 2))
#endif
#endif
#if %a_DIVIDER == 64
#define %a_SPR (1 << %a_SPR1)
#elif %a_DIVIDER == 16
#define %a_SPR (1 << %a_SPR0)
#else
#define %a_SPR 0
#endif
/* The software SPI's pins. */
#define %a_SDO_DDR QVSPI_DDR_%d
#define %a_SDO_PORT QVSPI_PORT_%d
#define %a_SDO_BIT %c
#define %a_SCK_DDR QVSPI_DDR_%h
#define %a_SCK_PORT QVSPI_PORT_%h
#define %a_SCK_BIT %g
#define %a_SDI_DDR QVSPI_DDR_%f
#define %a_SDI_PIN QVSPI_PIN_%f
#define %a_SDI_BIT %e
%a_ROUTINE void %a_Clock(KT_UINT8 level)
{
#if %a_CHANNEL == 0
	if (level)
		%a_SCK_PORT |= (KT_UINT8)(1 << %a_SCK_BIT);
	else
		%a_SCK_PORT &= (KT_UINT8)~(1 << %a_SCK_BIT);
	__builtin_avr_delay_cycles(%a_DIVIDER);
#else
	(void)level;
#endif
}
/* One byte out and one in, most significant bit first. */
%a_ROUTINE KT_UINT8 %a_Transfer(KT_UINT8 out)
{
#if %a_CHANNEL != 0
	%a_SPDR = out;
	while (!(%a_SPSR & (1 << %a_SPIF)))
		;
	return %a_SPDR;
#else
	KT_UINT8 in = 0;
	KT_UINT8 i;
	for (i = 0; i < 8; ++i) {
		if (%a_CPHA)
			%a_Clock(!%a_CPOL);
		if (out & 0x80)
			%a_SDO_PORT |= (KT_UINT8)(1 << %a_SDO_BIT);
		else
			%a_SDO_PORT &= (KT_UINT8)~(1 << %a_SDO_BIT);
		out = (KT_UINT8)(out << 1);
		%a_Clock(%a_CPHA ? %a_CPOL : !%a_CPOL);
		in = (KT_UINT8)((in << 1) | ((%a_SDI_PIN >> %a_SDI_BIT) & 1));
		if (!%a_CPHA)
			%a_Clock(%a_CPOL);
	}
	return in;
#endif
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_SPI_Init_Start*/
	QVSPI_PORT_%m |= (KT_UINT8)(1 << %l);
	QVSPI_DDR_%m |= (KT_UINT8)(1 << %l);
	QVSPI_PORT_%o |= (KT_UINT8)(1 << %n);
	QVSPI_DDR_%o |= (KT_UINT8)(1 << %n);
#if %a_CHANNEL != 0
	DDRB |= (KT_UINT8)%a_HW_PINS;
	%a_SPCR = (KT_UINT8)((1 << %a_SPE) | (1 << %a_MSTR) | (%a_CPOL << %a_CPOL_BIT) | (%a_CPHA << %a_CPHA_BIT) | %a_SPR);
#else
	%a_Clock(%a_CPOL);
	%a_SCK_DDR |= (KT_UINT8)(1 << %a_SCK_BIT);
	%a_SDO_DDR |= (KT_UINT8)(1 << %a_SDO_BIT);
	%a_SDI_DDR &= (KT_UINT8)~(1 << %a_SDI_BIT);
#endif
/*Macro_SPI_Init_End*/

/*Macro_SPI_DAC_Enable_Start*/
	if (nState)
		QVSPI_PORT_%m &= (KT_UINT8)~(1 << %l);
	else
		QVSPI_PORT_%m |= (KT_UINT8)(1 << %l);
/*Macro_SPI_DAC_Enable_End*/

/*Macro_SPI_Send_Char_Start*/
	%a_Transfer(nChar);
/*Macro_SPI_Send_Char_End*/

/*Macro_SPI_NVM_Enable_Start*/
	if (nState)
		QVSPI_PORT_%o &= (KT_UINT8)~(1 << %n);
	else
		QVSPI_PORT_%o |= (KT_UINT8)(1 << %n);
/*Macro_SPI_NVM_Enable_End*/

/*Macro_SPI_Get_Char_Start*/
	return %a_Transfer(0xFF);
/*Macro_SPI_Get_Char_End*/
