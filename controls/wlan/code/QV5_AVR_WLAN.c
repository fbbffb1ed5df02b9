/* Code file of the WLAN control QV5_AVR_WLAN: a wireless LAN module on one of the target's
   UARTs (9600 baud, 8 data bits, no parity), set up by text commands, each line ending CR LF,
   that serves up to four web pages. The module asks for a page by sending its number ("1" to
   "4"); the page goes out line by line, each flowchart variable in it as its decimal value.
   %a is the instance's prefix, %b the UART (1 to 4; 0, none chosen, is the first),
   %c/%d the Trigger pin's bit and port letter, %e/%f the Reset pin's, %g the mode (0 access
   point, 3 end device), %h 1 when the SSID is hidden, %i the channel, %j the power, %k the
   data rate in Mbit/s, %l 1 with DHCP, %m the server port, %n the SSID, %p the page time-out,
   %q the security, %r the address defines, %s the number of pages, %x the page
   declarations and %y, %za, %zb, %zc the pages' C. */
[Settings]
Description=WLAN module
IsAnalogue=0
MultipleAllowed=0

[MacroNames]
Count=3
1=StartModule
2=SendPage
3=GetRequest

[MacroReturns]
1=void
2=void
3=KT_UINT8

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
#if defined(RAMEND) && RAMEND < 0x15F
#error "WLAN: this chip has too little RAM for the module's texts"
#endif
#ifndef F_CPU
#error "The WLAN module's baud rate needs the clock F_CPU"
#endif
#if (%b) <= 1 && defined(UDR0)
#define %a_UDR UDR0
#define %a_UCSRA UCSR0A
#define %a_UCSRB UCSR0B
#define %a_UCSRC UCSR0C
#define %a_UBRRH UBRR0H
#define %a_UBRRL UBRR0L
#define %a_UDRE UDRE0
#define %a_RXC RXC0
#define %a_TXEN TXEN0
#define %a_RXEN RXEN0
#define %a_UCSZ ((1 << UCSZ01) | (1 << UCSZ00))
#elif (%b) == 2 && defined(UDR1)
#define %a_UDR UDR1
#define %a_UCSRA UCSR1A
#define %a_UCSRB UCSR1B
#define %a_UCSRC UCSR1C
#define %a_UBRRH UBRR1H
#define %a_UBRRL UBRR1L
#define %a_UDRE UDRE1
#define %a_RXC RXC1
#define %a_TXEN TXEN1
#define %a_RXEN RXEN1
#define %a_UCSZ ((1 << UCSZ11) | (1 << UCSZ10))
#elif (%b) == 3 && defined(UDR2)
#define %a_UDR UDR2
#define %a_UCSRA UCSR2A
#define %a_UCSRB UCSR2B
#define %a_UCSRC UCSR2C
#define %a_UBRRH UBRR2H
#define %a_UBRRL UBRR2L
#define %a_UDRE UDRE2
#define %a_RXC RXC2
#define %a_TXEN TXEN2
#define %a_RXEN RXEN2
#define %a_UCSZ ((1 << UCSZ21) | (1 << UCSZ20))
#elif (%b) >= 4 && defined(UDR3)
#define %a_UDR UDR3
#define %a_UCSRA UCSR3A
#define %a_UCSRB UCSR3B
#define %a_UCSRC UCSR3C
#define %a_UBRRH UBRR3H
#define %a_UBRRL UBRR3L
#define %a_UDRE UDRE3
#define %a_RXC RXC3
#define %a_TXEN TXEN3
#define %a_RXEN RXEN3
#define %a_UCSZ ((1 << UCSZ31) | (1 << UCSZ30))
#elif (%b) <= 1 && defined(UDR)
/* The unnumbered USART: URSEL, where the chip has it, selects UCSRC. */
#define %a_UDR UDR
#define %a_UCSRA UCSRA
#define %a_UCSRB UCSRB
#define %a_UCSRC UCSRC
#define %a_UBRRH UBRRH
#define %a_UBRRL UBRRL
#define %a_UDRE UDRE
#define %a_RXC RXC
#define %a_TXEN TXEN
#define %a_RXEN RXEN
#ifdef URSEL
#define %a_UCSZ ((1 << URSEL) | (1 << UCSZ1) | (1 << UCSZ0))
#else
#define %a_UCSZ ((1 << UCSZ1) | (1 << UCSZ0))
#endif
#else
#error "WLAN: this chip has no such UART"
#endif
/* The pins, when connected: Trigger high while a page goes out, Reset low to restart. */
#ifndef QVWL_DDR_b
#define QVWL_DDR_a DDRA
#define QVWL_PORT_a PORTA
#define QVWL_DDR_b DDRB
#define QVWL_PORT_b PORTB
#define QVWL_DDR_c DDRC
#define QVWL_PORT_c PORTC
#define QVWL_DDR_d DDRD
#define QVWL_PORT_d PORTD
#define QVWL_DDR_e DDRE
#define QVWL_PORT_e PORTE
#define QVWL_DDR_f DDRF
#define QVWL_PORT_f PORTF
#define QVWL_DDR_g DDRG
#define QVWL_PORT_g PORTG
#define QVWL_DDR_h DDRH
#define QVWL_PORT_h PORTH
#define QVWL_DDR_j DDRJ
#define QVWL_PORT_j PORTJ
#define QVWL_DDR_k DDRK
#define QVWL_PORT_k PORTK
#define QVWL_DDR_l DDRL
#define QVWL_PORT_l PORTL
#endif
#if (%c) >= 0
#define %a_TRIGGER_DDR QVWL_DDR_%d
#define %a_TRIGGER_PORT QVWL_PORT_%d
#define %a_TRIGGER(level)                                      \
	do {                                                       \
		%a_TRIGGER_DDR |= (KT_UINT8)(1 << (%c));               \
		if (level)                                             \
			%a_TRIGGER_PORT |= (KT_UINT8)(1 << (%c));          \
		else                                                   \
			%a_TRIGGER_PORT &= (KT_UINT8) ~(1 << (%c));        \
	} while (0)
#else
#define %a_TRIGGER(level) ((void)0)
#endif
#if (%e) >= 0
#define %a_RESET_DDR QVWL_DDR_%f
#define %a_RESET_PORT QVWL_PORT_%f
#define %a_RESET(level)                                        \
	do {                                                       \
		%a_RESET_DDR |= (KT_UINT8)(1 << (%e));                 \
		if (level)                                             \
			%a_RESET_PORT |= (KT_UINT8)(1 << (%e));            \
		else                                                   \
			%a_RESET_PORT &= (KT_UINT8) ~(1 << (%e));          \
	} while (0)
#else
#define %a_RESET(level) ((void)0)
#endif
#define %a_MODE %g
#define %a_HIDDEN %h
#define %a_CHANNEL %i
#define %a_POWER %j
#define %a_RATE %k
#define %a_DHCP %l
#define %a_PORT_NUMBER %m
#define %a_TIMEOUT %p
#define %a_SECURITY %q
#define %a_PAGES %s
#define %a_SSID "%n"
%r
#if %a_PAGES >= 1
#define KT_WLAN_USE_PAGE1
#endif
#if %a_PAGES >= 2
#define KT_WLAN_USE_PAGE2
#endif
#if %a_PAGES >= 3
#define KT_WLAN_USE_PAGE3
#endif
#if %a_PAGES >= 4
#define KT_WLAN_USE_PAGE4
#endif
%x
/* The values of the variables of the line being sent, marked %1 to %4 in its text. */
long %a_SUB_VAL[4];

static void %a_Put(char c)
{
	while (!(%a_UCSRA & (1 << %a_UDRE)))
		;
	%a_UDR = (KT_UINT8)c;
}

static void %a_PutNumber(long value)
{
	char digits[11];
	KT_UINT8 n = 0;
	unsigned long rest;
	if (value < 0) {
		%a_Put('-');
		rest = 0UL - (unsigned long)value;
	} else {
		rest = (unsigned long)value;
	}
	do {
		digits[n++] = (char)('0' + (rest - (rest / 10) * 10));
		rest /= 10;
	} while (rest);
	while (n)
		%a_Put(digits[--n]);
}

/* A text to the module: a page's line (raw 0) has %1 to %4 for the values of the line's
   variables and %% for one percent sign; any other (raw 1) goes as it is; with endLine set,
   CR LF after it. */
void QVD_WLAN0_Send_String(const char* text, KT_UINT8 raw, KT_UINT8 endLine)
{
	while (*text) {
		char c = *text++;
		if (c == '%' && !raw && *text >= '1' && *text <= '4') {
			%a_PutNumber(%a_SUB_VAL[*text - '1']);
			text++;
		} else if (c == '%' && !raw && *text == '%') {
			%a_Put('%');
			text++;
		} else {
			%a_Put(c);
		}
	}
	if (endLine) {
		%a_Put('\r');
		%a_Put('\n');
	}
}

static void %a_Setting(const char* command, long value)
{
	QVD_WLAN0_Send_String(command, 1, 0);
	%a_PutNumber(value);
	QVD_WLAN0_Send_String("", 1, 1);
}

#ifdef KT_WLAN_USE_PAGE1
void KT_WLAN_SendHTMLPage1()
{
%y}
#endif
#ifdef KT_WLAN_USE_PAGE2
void KT_WLAN_SendHTMLPage2()
{
%za}
#endif
#ifdef KT_WLAN_USE_PAGE3
void KT_WLAN_SendHTMLPage3()
{
%zb}
#endif
#ifdef KT_WLAN_USE_PAGE4
void KT_WLAN_SendHTMLPage4()
{
%zc}
#endif
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_StartModule_Start*/
	KT_UINT8 wait;
	%a_UBRRH = (KT_UINT8)((F_CPU / 16UL / 9600UL - 1UL) >> 8);
	%a_UBRRL = (KT_UINT8)(F_CPU / 16UL / 9600UL - 1UL);
	%a_UCSRC = %a_UCSZ;
	%a_UCSRB = (1 << %a_TXEN) | (1 << %a_RXEN);
	%a_TRIGGER(0);
	%a_RESET(0);
	for (wait = 0; wait < 10; wait++)
		_delay_ms(1);
	%a_RESET(1);
	%a_Setting("AT+MODE=", %a_MODE);
	QVD_WLAN0_Send_String("AT+SSID=" %a_SSID, 1, 1);
	%a_Setting("AT+HIDDEN=", %a_HIDDEN);
	%a_Setting("AT+CHANNEL=", %a_CHANNEL);
	%a_Setting("AT+POWER=", %a_POWER);
	%a_Setting("AT+RATE=", %a_RATE);
	%a_Setting("AT+DHCP=", %a_DHCP);
	%a_Setting("AT+SECURITY=", %a_SECURITY);
	QVD_WLAN0_Send_String(KT_WLAN_GIP, 1, 1);
	QVD_WLAN0_Send_String(KT_WLAN_MSK, 1, 1);
	QVD_WLAN0_Send_String(KT_WLAN_IP, 1, 1);
	QVD_WLAN0_Send_String(KT_WLAN_DCP, 1, 1);
	%a_Setting("AT+PORT=", %a_PORT_NUMBER);
	%a_Setting("AT+TIMEOUT=", %a_TIMEOUT);
	%a_Setting("AT+PAGES=", %a_PAGES);
#ifdef KT_WLAN_USE_PAGE1
	QVD_WLAN0_Send_String("AT+PAGE1=", 1, 0);
	QVD_WLAN0_Send_String(KT_WLAN_HTML_PAGE1, 1, 1);
#endif
#ifdef KT_WLAN_USE_PAGE2
	QVD_WLAN0_Send_String("AT+PAGE2=", 1, 0);
	QVD_WLAN0_Send_String(KT_WLAN_HTML_PAGE2, 1, 1);
#endif
#ifdef KT_WLAN_USE_PAGE3
	QVD_WLAN0_Send_String("AT+PAGE3=", 1, 0);
	QVD_WLAN0_Send_String(KT_WLAN_HTML_PAGE3, 1, 1);
#endif
#ifdef KT_WLAN_USE_PAGE4
	QVD_WLAN0_Send_String("AT+PAGE4=", 1, 0);
	QVD_WLAN0_Send_String(KT_WLAN_HTML_PAGE4, 1, 1);
#endif
	QVD_WLAN0_Send_String("AT+START", 1, 1);
/*Macro_StartModule_End*/

/*Macro_SendPage_Start*/
	%a_TRIGGER(1);
	switch (Page) {
#ifdef KT_WLAN_USE_PAGE1
	case 1:
		KT_WLAN_SendHTMLPage1();
		break;
#endif
#ifdef KT_WLAN_USE_PAGE2
	case 2:
		KT_WLAN_SendHTMLPage2();
		break;
#endif
#ifdef KT_WLAN_USE_PAGE3
	case 3:
		KT_WLAN_SendHTMLPage3();
		break;
#endif
#ifdef KT_WLAN_USE_PAGE4
	case 4:
		KT_WLAN_SendHTMLPage4();
		break;
#endif
	default:
		break;
	}
	QVD_WLAN0_Send_String("AT+END", 1, 1);
	%a_TRIGGER(0);
/*Macro_SendPage_End*/

/*Macro_GetRequest_Start*/
	KT_UINT8 c;
	if (!(%a_UCSRA & (1 << %a_RXC)))
		return 0;
	c = %a_UDR;
	if (c >= '1' && c <= '0' + %a_PAGES)
		return (KT_UINT8)(c - '0');
	return 0;
/*Macro_GetRequest_End*/
