/*
 * Nests a while loop in a for loop; TOTAL passes through 0, 2, 11, 35 and 85, PRODUCT through 2,
 * 4, 9, 23 and 64, and the average is 42.75.
 */
#include "Common.h"

volatile KT_UINT8 QVV_I, QVV_J;
volatile KT_SINT32 QVV_TOTAL;
volatile KT_SINT16 QVV_PRODUCT;
volatile KT_FLOAT QVV_AVERAGE;

int main(void) {
    KT_UINT8 count;
    QVV_TOTAL = 0;
    QVV_PRODUCT = 1;
    for (count = 0; count < 5; count++) {
        QVV_I = QVV_I + 1;
        QVV_J = 0;
        while (QVV_J < QVV_I) {
            QVV_TOTAL = QVV_TOTAL + (KT_SINT32)QVV_I * QVV_J;
            QVV_J = QVV_J + 1;
        }
        QVV_PRODUCT = QVV_PRODUCT * 3 - QVV_I;
        DDRD = 0xFF;
        PORTD = (KT_UINT8)QVV_TOTAL;
    }
    QVV_AVERAGE = QVV_TOTAL * 0.5f + 0.25f;
    QVX_END();
}
