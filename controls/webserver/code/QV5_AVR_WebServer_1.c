/* Code file of the WebServer control QV5_AVR_WebServer for the TK711-1 board (NM7010A) on the I2C bus.
   It serves up to four web pages on port 80.
   %a is the instance's prefix, %b the bus channel (0: software on the pins), %h the board's
   address lines, %k to %n the address defines, %o the number of pages, %p to %s their
   names and %t to %w their C; the pins' port letters and bits: %i/%j the first pin, %d/%e,
   %f/%g, %za/%zb and %zc/%zd the others of the wiring, %x/%y the module of an industrial
   target. */
[Settings]
Description=Ethernet web server
IsAnalogue=0
MultipleAllowed=1

[Pins]
Count=3
1=Reset
2=SDA
3=SCL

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
2=3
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
1=1
2=1
3=1

[MacroNames]
Count=3
1=StartServer
2=Connected
3=SendPage

[MacroReturns]
1=void
2=KT_UINT8
3=void

[MacroIsPrivate]
1=0
2=0
3=0

[MacroParameters_SendPage]
Count=1
1=Page

[MacroParamTypes_SendPage]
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
#define %a_RST_PORT KT_NET_PORT_%i
#define %a_RST_DDR KT_NET_DDR_%i
#define %a_RST_PIN KT_NET_PIN_%i
#define %a_RST_MASK ((KT_UINT8)(1u << ((%j) & 7)))
#define %a_CHANNEL %b
/* The board's address on the bus: 1010, the lines A10, A9, A8, then read or write. */
#define %a_ADDRESS ((KT_UINT8)(0xA0 | (%h)))
#if %a_CHANNEL == 0
#define %a_SDA_PORT KT_NET_PORT_%d
#define %a_SDA_DDR KT_NET_DDR_%d
#define %a_SDA_PIN KT_NET_PIN_%d
#define %a_SDA_MASK ((KT_UINT8)(1u << ((%e) & 7)))
#define %a_SCL_PORT KT_NET_PORT_%f
#define %a_SCL_DDR KT_NET_DDR_%f
#define %a_SCL_PIN KT_NET_PIN_%f
#define %a_SCL_MASK ((KT_UINT8)(1u << ((%g) & 7)))
#define %a_RELEASE(p) (%a_##p##_DDR &= (KT_UINT8)~%a_##p##_MASK)
#define %a_LOW(p) (%a_##p##_PORT &= (KT_UINT8)~%a_##p##_MASK, %a_##p##_DDR |= %a_##p##_MASK)
#define %a_HALF() _delay_us(5)
void %a_TwiStart(void)
{
	%a_RELEASE(SDA);
	%a_RELEASE(SCL);
	%a_HALF();
	%a_LOW(SDA);
	%a_HALF();
	%a_LOW(SCL);
}
void %a_TwiStop(void)
{
	%a_LOW(SDA);
	%a_HALF();
	%a_RELEASE(SCL);
	%a_HALF();
	%a_RELEASE(SDA);
	%a_HALF();
}
KT_UINT8 %a_TwiByte(KT_UINT8 out, KT_UINT8 ack)
{
	KT_UINT8 in = 0, i;
	for (i = 0; i < 9; i++) {
		KT_UINT8 high = i < 8 ? (out & 0x80) : !ack;
		if (high)
			%a_RELEASE(SDA);
		else
			%a_LOW(SDA);
		out <<= 1;
		%a_HALF();
		%a_RELEASE(SCL);
		%a_HALF();
		if (i < 8) {
			in <<= 1;
			if (%a_SDA_PIN & %a_SDA_MASK)
				in |= 1;
		}
		%a_LOW(SCL);
	}
	return in;
}
void %a_BusStart(void)
{
	%a_RELEASE(SDA);
	%a_RELEASE(SCL);
}
#elif %a_CHANNEL == 1 && !defined(TWCR)
#error "WebServer: this chip has no I2C module (TWI)"
#elif %a_CHANNEL == 1
void %a_TwiWait(void)
{
	while (!(TWCR & (1 << TWINT)))
		;
}
void %a_TwiStart(void)
{
	TWCR = (1 << TWINT) | (1 << TWSTA) | (1 << TWEN);
	%a_TwiWait();
}
void %a_TwiStop(void)
{
	TWCR = (1 << TWINT) | (1 << TWSTO) | (1 << TWEN);
	while (TWCR & (1 << TWSTO))
		;
}
KT_UINT8 %a_TwiByte(KT_UINT8 out, KT_UINT8 ack)
{
	(void)ack;
	TWDR = out;
	TWCR = (1 << TWINT) | (1 << TWEN);
	%a_TwiWait();
	return TWDR;
}
KT_UINT8 %a_TwiReadByte(void)
{
	TWCR = (1 << TWINT) | (1 << TWEN);
	%a_TwiWait();
	return TWDR;
}
void %a_BusStart(void)
{
	TWSR = 0;
	TWBR = (KT_UINT8)((F_CPU / 100000UL - 16UL) / 2UL);
}
#else
#error "WebServer: this chip has one I2C channel"
#endif
void %a_Reset(void)
{
	KT_UINT8 wait;
	%a_RST_DDR |= %a_RST_MASK;
	%a_RST_PORT &= (KT_UINT8)~%a_RST_MASK;
	_delay_us(10);
	%a_RST_PORT |= %a_RST_MASK;
	for (wait = 0; wait < 10; wait++)
		_delay_ms(1);
	%a_BusStart();
}
void %a_Address(KT_UINT16 address)
{
	%a_TwiStart();
	%a_TwiByte(%a_ADDRESS, 1);
	%a_TwiByte((KT_UINT8)(address >> 8), 1);
	%a_TwiByte((KT_UINT8)address, 1);
}
void %a_Write(KT_UINT16 address, KT_UINT8 data)
{
	%a_Address(address);
	%a_TwiByte(data, 1);
	%a_TwiStop();
}
KT_UINT8 %a_Read(KT_UINT16 address)
{
	KT_UINT8 data;
	%a_Address(address);
	%a_TwiStart();
#if %a_CHANNEL == 0
	%a_TwiByte((KT_UINT8)(%a_ADDRESS | 1), 1);
	data = %a_TwiByte(0xFF, 0);
#else
	%a_TwiByte((KT_UINT8)(%a_ADDRESS | 1), 1);
	data = %a_TwiReadByte();
#endif
	%a_TwiStop();
	return data;
}
%k
%l
%m
%n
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
#define %a_PAGES %o
const char %a_PAGE_NAME1[] = "%p";
const char %a_PAGE_NAME2[] = "%q";
const char %a_PAGE_NAME3[] = "%r";
const char %a_PAGE_NAME4[] = "%s";
/* The flowchart variables of the line being sent; %1 to %4 in a line stand for them. */
long %a_SUB_VAL[4];
void %a_PutNumber(long v)
{
	char digits[11];
	KT_UINT8 n = 0;
	unsigned long u = v < 0 ? 0UL - (unsigned long)v : (unsigned long)v;
	if (v < 0)
		%a_PutByte('-');
	do {
		digits[n++] = (char)('0' + (char)(u - (u / 10UL) * 10UL));
		u /= 10UL;
	} while (u);
	while (n)
		%a_PutByte((KT_UINT8)digits[--n]);
}
void %a_WriteString(const char* s)
{
	for (; *s; s++) {
		if (*s == '%' && s[1] >= '1' && s[1] <= '4') {
			%a_PutNumber(%a_SUB_VAL[s[1] - '1']);
			s++;
		} else if (*s == '%' && s[1] == '%') {
			%a_PutByte('%');
			s++;
		} else {
			%a_PutByte((KT_UINT8)*s);
		}
	}
	%a_PutByte('\r');
	%a_PutByte('\n');
}
void %a_Page1(void)
{
%t}
void %a_Page2(void)
{
%u}
void %a_Page3(void)
{
%v}
void %a_Page4(void)
{
%w}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_StartServer_Start*/
	%a_Reset();
	%a_Addresses();
	%a_Listen(80);
/*Macro_StartServer_End*/

/*Macro_Connected_Start*/
	return %a_Read(%a_S0_SR) == 0x17;
/*Macro_Connected_End*/

/*Macro_SendPage_Start*/
	if (Page < 1 || Page > %a_PAGES)
		return;
	%a_BeginSend();
	switch (Page) {
	case 1:
		%a_Page1();
		break;
	case 2:
		%a_Page2();
		break;
	case 3:
		%a_Page3();
		break;
	default:
		%a_Page4();
		break;
	}
	%a_Send();
	%a_Command(0x08);
	%a_Command(0x10);
	%a_Listen(80);
/*Macro_SendPage_End*/
