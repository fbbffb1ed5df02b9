/* Code file of the TCP_IP control QV5_AVR_TCP_IP for the TK711-2 board (WIZ810MJ) on the SPI bus.
   One TCP socket: listen on a port, read its status, send bytes.
   %a is the instance's prefix, %b the bus channel (0: software on the pins), %h the board's
   address lines, %l to %o the address defines; the pins' port letters and bits: %i/%k the
   first pin, %d/%e, %f/%g, %p/%q and %r/%s the others of the wiring, %x/%y the module of
   an industrial target. */
[Settings]
Description=Ethernet TCP/IP module
IsAnalogue=0
MultipleAllowed=1

[Pins]
Count=5
1=CS
2=Reset
3=SCK
4=MOSI
5=MISO

[PinPort]
1=0
2=0
3=0
4=0
5=0

[PinDesiredBit]
1=0
2=1
3=2
4=3
5=4

[PinDirection]
1=1
2=1
3=1
4=1
5=0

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
3=1
4=1
5=1

[MacroNames]
Count=5
1=StartModule
2=Listen
3=GetStatus
4=SendByte
5=Send

[MacroReturns]
1=void
2=void
3=KT_UINT8
4=void
5=void

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0

[MacroParameters_Listen]
Count=1
1=Port

[MacroParamTypes_Listen]
1=KT_UINT16

[MacroParameters_SendByte]
Count=1
1=Data

[MacroParamTypes_SendByte]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#include <avr/io.h>
#include <util/delay.h>
#ifndef KT_NET_PORTS
#define KT_NET_PORTS
/* A port letter as its registers; "0" (a pin not connected) as a register of its own. */
volatile KT_UINT8 KT_NET_NoPort;
#define KT_NET_PORT_0 KT_NET_NoPort
#define KT_NET_DDR_0 KT_NET_NoPort
#define KT_NET_PIN_0 KT_NET_NoPort
#ifdef PORTA
#define KT_NET_PORT_a PORTA
#define KT_NET_DDR_a DDRA
#define KT_NET_PIN_a PINA
#endif
#ifdef PORTB
#define KT_NET_PORT_b PORTB
#define KT_NET_DDR_b DDRB
#define KT_NET_PIN_b PINB
#endif
#ifdef PORTC
#define KT_NET_PORT_c PORTC
#define KT_NET_DDR_c DDRC
#define KT_NET_PIN_c PINC
#endif
#ifdef PORTD
#define KT_NET_PORT_d PORTD
#define KT_NET_DDR_d DDRD
#define KT_NET_PIN_d PIND
#endif
#ifdef PORTE
#define KT_NET_PORT_e PORTE
#define KT_NET_DDR_e DDRE
#define KT_NET_PIN_e PINE
#endif
#ifdef PORTF
#define KT_NET_PORT_f PORTF
#define KT_NET_DDR_f DDRF
#define KT_NET_PIN_f PINF
#endif
#ifdef PORTG
#define KT_NET_PORT_g PORTG
#define KT_NET_DDR_g DDRG
#define KT_NET_PIN_g PING
#endif
#ifdef PORTH
#define KT_NET_PORT_h PORTH
#define KT_NET_DDR_h DDRH
#define KT_NET_PIN_h PINH
#endif
#endif
#define %a_CS_PORT KT_NET_PORT_%i
#define %a_CS_DDR KT_NET_DDR_%i
#define %a_CS_PIN KT_NET_PIN_%i
#define %a_CS_MASK ((KT_UINT8)(1u << ((%k) & 7)))
#define %a_RST_PORT KT_NET_PORT_%r
#define %a_RST_DDR KT_NET_DDR_%r
#define %a_RST_PIN KT_NET_PIN_%r
#define %a_RST_MASK ((KT_UINT8)(1u << ((%s) & 7)))
#define %a_CHANNEL %b
#if %a_CHANNEL == 0
#define %a_SCK_PORT KT_NET_PORT_%f
#define %a_SCK_DDR KT_NET_DDR_%f
#define %a_SCK_PIN KT_NET_PIN_%f
#define %a_SCK_MASK ((KT_UINT8)(1u << ((%g) & 7)))
#define %a_MOSI_PORT KT_NET_PORT_%d
#define %a_MOSI_DDR KT_NET_DDR_%d
#define %a_MOSI_PIN KT_NET_PIN_%d
#define %a_MOSI_MASK ((KT_UINT8)(1u << ((%e) & 7)))
#define %a_MISO_PORT KT_NET_PORT_%p
#define %a_MISO_DDR KT_NET_DDR_%p
#define %a_MISO_PIN KT_NET_PIN_%p
#define %a_MISO_MASK ((KT_UINT8)(1u << ((%q) & 7)))
#elif %a_CHANNEL != 1
#error "TCP_IP: this chip has one SPI channel"
/* The SPI registers by either of the chips' names (SPCR or SPCR0), and its pins SS, MOSI, SCK. */
#elif defined(SPCR)
#define %a_SPCR SPCR
#define %a_SPSR SPSR
#define %a_SPDR SPDR
#define %a_SPE SPE
#define %a_MSTR MSTR
#define %a_SPIF SPIF
#elif defined(SPCR0)
#define %a_SPCR SPCR0
#define %a_SPSR SPSR0
#define %a_SPDR SPDR0
#define %a_SPE SPE0
#define %a_MSTR MSTR0
#define %a_SPIF SPIF0
#else
#error "TCP_IP: this chip has no SPI channel 1"
#endif
#if %a_CHANNEL == 1
#if defined(__AVR_ATmega1280__) || defined(__AVR_ATmega2560__)
#define %a_SPI_PINS ((1 << DDB0) | (1 << DDB2) | (1 << DDB1))
#elif defined(__AVR_ATmega16__) || defined(__AVR_ATmega32__) || defined(__AVR_ATmega164P__) || \
    defined(__AVR_ATmega164PA__) || defined(__AVR_ATmega324P__) || defined(__AVR_ATmega324PA__) || \
    defined(__AVR_ATmega644P__) || defined(__AVR_ATmega644PA__) || defined(__AVR_ATmega1284P__)
#define %a_SPI_PINS ((1 << DDB4) | (1 << DDB5) | (1 << DDB7))
#else
#define %a_SPI_PINS ((1 << DDB2) | (1 << DDB3) | (1 << DDB5))
#endif
#endif
#define %a_SELECT() (%a_CS_PORT &= (KT_UINT8)~%a_CS_MASK)
#define %a_DESELECT() (%a_CS_PORT |= %a_CS_MASK)
KT_UINT8 %a_Spi(KT_UINT8 out)
{
#if %a_CHANNEL == 0
	KT_UINT8 in = 0, i;
	for (i = 0; i < 8; i++) {
		if (out & 0x80)
			%a_MOSI_PORT |= %a_MOSI_MASK;
		else
			%a_MOSI_PORT &= (KT_UINT8)~%a_MOSI_MASK;
		out <<= 1;
		%a_SCK_PORT |= %a_SCK_MASK;
		in <<= 1;
		if (%a_MISO_PIN & %a_MISO_MASK)
			in |= 1;
		%a_SCK_PORT &= (KT_UINT8)~%a_SCK_MASK;
	}
	return in;
#else
	%a_SPDR = out;
	while (!(%a_SPSR & (1 << %a_SPIF)))
		;
	return %a_SPDR;
#endif
}
void %a_BusStart(void)
{
#if %a_CHANNEL == 0
	%a_SCK_PORT &= (KT_UINT8)~%a_SCK_MASK;
	%a_SCK_DDR |= %a_SCK_MASK;
	%a_MOSI_DDR |= %a_MOSI_MASK;
	%a_MISO_DDR &= (KT_UINT8)~%a_MISO_MASK;
#else
	DDRB |= %a_SPI_PINS;
	%a_SPCR = (1 << %a_SPE) | (1 << %a_MSTR);
#endif
}
void %a_Reset(void)
{
	KT_UINT8 wait;
	%a_CS_PORT |= %a_CS_MASK;
	%a_CS_DDR |= %a_CS_MASK;
	%a_RST_DDR |= %a_RST_MASK;
	%a_RST_PORT &= (KT_UINT8)~%a_RST_MASK;
	_delay_us(10);
	%a_RST_PORT |= %a_RST_MASK;
	for (wait = 0; wait < 10; wait++)
		_delay_ms(1);
	%a_BusStart();
}
void %a_Write(KT_UINT16 address, KT_UINT8 data)
{
	%a_SELECT();
	%a_Spi(0xF0);
	%a_Spi((KT_UINT8)(address >> 8));
	%a_Spi((KT_UINT8)address);
	%a_Spi(data);
	%a_DESELECT();
}
KT_UINT8 %a_Read(KT_UINT16 address)
{
	KT_UINT8 data;
	%a_SELECT();
	%a_Spi(0x0F);
	%a_Spi((KT_UINT8)(address >> 8));
	%a_Spi((KT_UINT8)address);
	data = %a_Spi(0);
	%a_DESELECT();
	return data;
}
%l
%m
%n
%o
/* The module's registers: mode, the addresses, socket 0 (mode, command, status, port,
   transmit pointer) and its transmit memory. */
#define %a_MR 0x0000
#define %a_S0_MR 0x0400
#define %a_S0_CR 0x0401
#define %a_S0_SR 0x0403
#define %a_S0_PORT 0x0404
#define %a_S0_TX_WR 0x0424
#define %a_TX_BASE 0x4000
#define %a_TX_MASK 0x07FF
static KT_UINT16 %a_TxWrite;
void %a_Command(KT_UINT8 command)
{
	%a_Write(%a_S0_CR, command);
}
void %a_Addresses(void)
{
	%a_Write(%a_MR, 0x80);
	%a_Write(0x0001, %a_GAR_0);
	%a_Write(0x0002, %a_GAR_1);
	%a_Write(0x0003, %a_GAR_2);
	%a_Write(0x0004, %a_GAR_3);
	%a_Write(0x0005, %a_SMR_0);
	%a_Write(0x0006, %a_SMR_1);
	%a_Write(0x0007, %a_SMR_2);
	%a_Write(0x0008, %a_SMR_3);
	%a_Write(0x0009, %a_SHAR_0);
	%a_Write(0x000A, %a_SHAR_1);
	%a_Write(0x000B, %a_SHAR_2);
	%a_Write(0x000C, %a_SHAR_3);
	%a_Write(0x000D, %a_SHAR_4);
	%a_Write(0x000E, %a_SHAR_5);
	%a_Write(0x000F, %a_SIPR_0);
	%a_Write(0x0010, %a_SIPR_1);
	%a_Write(0x0011, %a_SIPR_2);
	%a_Write(0x0012, %a_SIPR_3);
}
void %a_Listen(KT_UINT16 port)
{
	%a_Write(%a_S0_MR, 0x01);
	%a_Write(%a_S0_PORT, (KT_UINT8)(port >> 8));
	%a_Write(%a_S0_PORT + 1, (KT_UINT8)port);
	%a_Command(0x01);
	%a_Command(0x02);
}
void %a_PutByte(KT_UINT8 c)
{
	%a_Write((KT_UINT16)(%a_TX_BASE + (%a_TxWrite & %a_TX_MASK)), c);
	%a_TxWrite++;
}
void %a_BeginSend(void)
{
	%a_TxWrite = (KT_UINT16)(((KT_UINT16)%a_Read(%a_S0_TX_WR) << 8) | %a_Read(%a_S0_TX_WR + 1));
}
void %a_Send(void)
{
	%a_Write(%a_S0_TX_WR, (KT_UINT8)(%a_TxWrite >> 8));
	%a_Write(%a_S0_TX_WR + 1, (KT_UINT8)%a_TxWrite);
	%a_Command(0x20);
}
static KT_UINT8 %a_Started;
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_StartModule_Start*/
	%a_Reset();
	%a_Addresses();
/*Macro_StartModule_End*/

/*Macro_Listen_Start*/
	%a_Listen(Port);
/*Macro_Listen_End*/

/*Macro_GetStatus_Start*/
	return %a_Read(%a_S0_SR);
/*Macro_GetStatus_End*/

/*Macro_SendByte_Start*/
	if (!%a_Started) {
		%a_BeginSend();
		%a_Started = 1;
	}
	%a_PutByte(Data);
/*Macro_SendByte_End*/

/*Macro_Send_Start*/
	if (%a_Started)
		%a_Send();
	%a_Started = 0;
/*Macro_Send_End*/
