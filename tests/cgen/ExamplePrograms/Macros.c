/*
 * Calls one function for its result and another for its effect on a global: 3 * 4 + 1 = 13, then
 * 13 * 2 + 1 = 27.
 */
#include "Common.h"

volatile KT_SINT16 QVV_R1, QVV_R2, QVV_TOTAL;
volatile KT_UINT8 QVV_SUM;

static KT_SINT16 QVM_Scale(KT_UINT8 value, KT_UINT8 factor) {
    KT_SINT16 product = value * factor;
    return product + 1;
}

static void QVM_Accumulate(KT_UINT8 amount) {
    KT_UINT8 k = amount * 2, count;
    /* An amount of 13 adds 26 + 27 + 28 = 81; the following 2 adds 4 + 5 + 6, giving 96. */
    for (count = 0; count < 3; count++) {
        QVV_SUM = QVV_SUM + k;
        k = k + 1;
    }
    DDRB = 0xFF;
    PORTB = QVV_SUM;
}

int main(void) {
    QVV_R1 = QVM_Scale(3, 4);
    QVV_R2 = QVM_Scale(QVV_R1, 2);
    QVM_Accumulate(QVV_R1);
    QVM_Accumulate(2);
    QVV_TOTAL = QVV_R1 + QVV_R2 + QVV_SUM;
    QVX_END();
}
