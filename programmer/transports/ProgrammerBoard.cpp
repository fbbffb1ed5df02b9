#include "programmer/transports/ProgrammerBoard.h"

std::string BoardNameFromType(int type) {
    switch (type) {
        case KtBoardCompact1:
            return "Compact programmer v1";
        case KtBoardCompact2:
            return "Compact programmer v2";
        case KtBoardVersa2:
            return "Versa programmer v2";
        case KtBoardVersa3:
            return "Versa programmer v3";
        case KtBoardBench3:
            return "Bench board v3";
        default:
            return {};
    }
}

bool IsCompactBoard(int type) {
    return type == KtBoardCompact1 || type == KtBoardCompact2;
}

bool IsVersaBoard(int type) {
    return type >= KtBoardVersa2 && type <= KtBoardBench3;
}

bool BoardUses13V(int type, bool reports13V) {
    return IsVersaBoard(type) && reports13V;
}
