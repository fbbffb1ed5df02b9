#include "programmer/transports/SchemeKeywords.h"

#include "programmer/rtl/Rtl.h"

namespace {

struct Keyword {
    const char* name;
    std::uint8_t code;
    bool chipOnly;
};

constexpr Keyword kKeywords[] = {
    {"KtCmd16F", 0, false},
    {"KtCmd16F_Load", 1, false},
    {"KtCmd16F_Read", 2, false},
    {"KtCmd18F_Load", 3, false},
    {"KtCmd18F_Read", 4, false},
    {"KtCmd30F_SIX", 5, false},
    {"KtCmd30F_REGOUT", 6, false},
    {"KtCmd30F_Exec_Load", 7, false},
    {"KtCmd30F_Exec_Read", 8, false},
    {"KtCmdVantrel", 9, false},
    {"KtCmdEndOfScheme", 10, false},
    {"KT_CMD_DELAY_1US", 16, true},
    {"KT_CMD_DELAY_10US", 17, true},
    {"KT_CMD_DELAY_100US", 18, true},
    {"KT_CMD_DELAY_1MS", 19, true},
    {"KT_CMD_DELAY_10MS", 20, true},
    {"KT_CMD_DELAY_100MS", 21, true},
    {"KT_CMD_PROGMODE_ON", 64, true},
    {"KT_CMD_PROGMODE_OFF", 65, true},
    {"KT_CMD_CHECK_ADDR", 67, true},
    {"KT_CMD_LOAD_WORD_X", 68, true},
    {"KT_CMD_READ_WORD_X", 69, true},
};

}  // namespace

std::uint8_t SchemeCodeFromText(std::string_view text, SchemeTable table) {
    for (const Keyword& k : kKeywords) {
        if (k.chipOnly && table != SchemeTable::Chip) continue;
        if (vcl::SameText(text, k.name)) return k.code;
    }
    return static_cast<std::uint8_t>(vcl::StrToInt(text) & 0xFF);
}
