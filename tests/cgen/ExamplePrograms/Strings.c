/*
 * Copies, joins, cuts, compares and formats strings with the C library, leaving each result in a
 * global.
 */
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "Common.h"

volatile KT_CHAR QVV_GREETING[20], QVV_TEXT[20], QVV_UPPER[20], QVV_TAIL[20], QVV_PART[20], QVV_FIRST[20],
    QVV_NUMBER[10];
volatile KT_UINT8 QVV_LENGTH;
volatile KT_SINT16 QVV_SAME, QVV_ORDER;

/* The volatile arrays through plain pointers: the library's routines take those. */
#define S(a) ((char*)(a))

/* The library promises only the sign of a comparison, so it is reduced to -1, 0 or 1 to have one
   expected value. */
static int Sign(int v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

int main(void) {
    KT_UINT8 i;
    strcpy(S(QVV_GREETING), "Hello");
    strcpy(S(QVV_TEXT), S(QVV_GREETING));
    strcat(S(QVV_TEXT), ", World");
    for (i = 0; QVV_TEXT[i]; i++) QVV_UPPER[i] = toupper(QVV_TEXT[i]);
    QVV_UPPER[i] = 0;
    /* Length 12 minus 5 starts at index 7, which is "World". */
    strcpy(S(QVV_TAIL), S(QVV_TEXT) + strlen(S(QVV_TEXT)) - 5);
    strncpy(S(QVV_PART), S(QVV_TEXT) + 2, 3);
    /* strncpy adds no terminator when it stops at the count. */
    QVV_PART[3] = 0;
    QVV_LENGTH = strlen(S(QVV_TEXT));
    strncpy(S(QVV_FIRST), S(QVV_UPPER), 5);
    QVV_FIRST[5] = 0;
    QVV_SAME = Sign(strcasecmp(S(QVV_GREETING), S(QVV_FIRST)));
    QVV_ORDER = Sign(strcmp(S(QVV_GREETING), S(QVV_FIRST)));
    sprintf(S(QVV_NUMBER), "%d", QVV_LENGTH * 100);
    DDRB = 0xFF;
    PORTB = QVV_LENGTH;
    QVX_END();
}
