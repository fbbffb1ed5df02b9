/*
 * Counts timer 0 overflows until the third switches off its own interrupt, which releases main to
 * compute 3 * 100 + 7 = 307.
 */
#include "Common.h"

volatile KT_UINT8 QVV_TICKS;
volatile KT_SINT16 QVV_RESULT;

static void QVM_Tick(void) {
    QVV_TICKS = QVV_TICKS + 1;
    DDRC = 0x7F;
    PORTC = QVV_TICKS;
    if (QVV_TICKS >= 3) TIMSK0 &= ~(1 << TOIE0);
}

ISR(TIMER0_OVF_vect) {
    QVM_Tick();
}

int main(void) {
    TCCR0B = (TCCR0B & 0xF8) | 0x01;
    TIFR0 = (1 << TOV0);
    TIMSK0 |= (1 << TOIE0);
    sei();
    while (QVV_TICKS < 3)
        ;
    QVV_RESULT = QVV_TICKS * 100 + 7;
    QVX_END();
}
