/*
 * Toggles bit 5 of port B forever, counting a flash after each off period.
 */
#include "Common.h"

volatile KT_UINT8 QVV_FLASHES = 0;

int main(void) {
    DDRB = DDRB | (1 << 5);
    while (1) {
        DDRB |= 0x20;
        PORTB |= 0x20;
        QVI_DelayMs8(250);
        DDRB |= 0x20;
        PORTB &= (KT_UINT8)~0x20;
        QVI_DelayMs8(250);
        QVV_FLASHES = QVV_FLASHES + 1;
    }
}
