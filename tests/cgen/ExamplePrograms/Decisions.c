/*
 * Runs n from 0 to 7 through an if/else, a combined condition and a switch.
 */
#include "Common.h"

volatile KT_UINT8 QVV_N, QVV_EVENS, QVV_B, QVV_OTHERS, QVV_MIDDLE;
volatile KT_SINT16 QVV_ODDSUM, QVV_A;

int main(void) {
    KT_UINT8 count;
    for (count = 0; count < 8; count++) {
        if (QVV_N % 2 == 0)
            QVV_EVENS = QVV_EVENS + 1;
        else
            QVV_ODDSUM = QVV_ODDSUM + QVV_N;
        if (QVV_N > 2 && QVV_N < 6) QVV_MIDDLE = QVV_MIDDLE + 1;
        /* Cases 1 and 3 bring A to 40 and case 6 sets B to 12; 0, 2, 4, 5 and 7 fall to the
           default, so OTHERS ends at 5. */
        switch (QVV_N) {
            case 1:
                QVV_A = QVV_A + 10;
                break;
            case 3:
                QVV_A = QVV_A + 30;
                break;
            case 6:
                QVV_B = QVV_N * 2;
                break;
            default:
                QVV_OTHERS = QVV_OTHERS + 1;
        }
        DDRB = 0xFF;
        PORTB = QVV_N;
        QVV_N = QVV_N + 1;
    }
    QVX_END();
}
