/*
 * Keeps the console's lists as comma-joined text and converts them for entry, display and
 * delivery. AskAndAdd passes the user's answer to AddAnswer, which appends to the queue;
 * TakeQueueValue removes from its front. Escapes typed in character mode are queued as plain codes
 * and decoded only when taken. AppendElement and PopQueueElement are the list steps the rest is
 * built on, and bad elements are reported by message box or passed over.
 */
#include "controls/framework/console/ConsoleTexts.h"

#include <cwctype>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/face/FaceDialogs.h"
#include "platform/com/ComError.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace console {

namespace {

// The element as a number, none when it does not read as one.
bool ElementNumber(const std::wstring& element, double& value) {
    if (element.empty() || !vb::IsNumeric(element)) return false;
    // A text can pass IsNumeric and still fail to convert; the error then counts as "no number"
    // and value stays untouched.
    try {
        value = vb::CDbl(element);
        return true;
    } catch (const plat::ComError&) {
        return false;
    }
}

// Runs once the "\" and the "x" are off the queue, and takes two more elements whether or not they
// are digits. "52,49" is the text "41" and gives 4 * 16 + 1 = "65"; "52,71" ("4G") gives "4" with
// the G used up; no digit at all gives "0". Two digits at most keep the result within 255.
std::wstring HexEscape(std::wstring& queue) {
    const std::wstring first = PopQueueElement(queue);
    const std::wstring second = PopQueueElement(queue);
    std::wstring digits;
    for (wchar_t ch : CodesToText(first + L"," + second)) {
        if (!std::iswxdigit(static_cast<wint_t>(ch))) break;
        digits += ch;
    }
    int value = 0;
    for (wchar_t ch : digits)
        value =
            value * 16 +
            (std::iswdigit(static_cast<wint_t>(ch)) ? ch - L'0' : (std::towupper(static_cast<wint_t>(ch)) - L'A' + 10));
    return std::to_wstring(value);
}

}  // namespace

std::wstring CodesToText(const std::wstring& list) {
    std::wstring text;
    std::wstring rest = list;
    while (!rest.empty()) {
        const std::wstring element = PopQueueElement(rest);
        double number = 0;
        if (!ElementNumber(element, number)) continue;
        // Halves go to the even neighbour before the range check: 64.5 becomes 64, while 255.5
        // becomes 256 and is refused.
        const double code = vb::RoundHalfEven(number);
        if (code < 0 || code > 255) {
            ControlMessageBox(L"Error occurred in Ascii to Char conversion. Please check text boxes for error", MB_OK);
            continue;
        }
        const int c = static_cast<int>(code);
        if (c < 32 || c == 127) {
            text += L'*';
        } else {
            const char byte = static_cast<char>(c);
            text += plat::FromCp1252(std::string_view(&byte, 1));
        }
    }
    return text;
}

std::wstring TextToCodes(const std::wstring& text) {
    std::wstring list;
    // The bytes are read as unsigned so that codes above 127 stay positive: "é" gives 233, not
    // -23.
    for (unsigned char byte : plat::ToCp1252(text)) AppendElement(list, std::to_wstring(byte));
    return list;
}

void AppendElement(std::wstring& list, const std::wstring& element) {
    if (list.empty())
        list = element;
    else
        list += L"," + element;
}

std::wstring PopQueueElement(std::wstring& list) {
    const size_t comma = list.find(L',');
    std::wstring element;
    if (comma == std::wstring::npos) {
        // The swap empties the list, so a loop that pops until nothing is left comes to an end. An
        // empty element between two commas also comes back as empty text, so the result alone does
        // not tell it from an empty list.
        element.swap(list);
    } else {
        element = list.substr(0, comma);
        list.erase(0, comma + 1);
    }
    return element;
}

std::wstring MyHex(BYTE value) {
    static const wchar_t digits[] = L"0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 15]};
}

std::int16_t MyHexToInt(const std::wstring& text) {
    // Four digits at most fit 16 bits. The ASCII test below is needed because iswxdigit may accept
    // other characters under some locales, which the digit arithmetic could not handle.
    bool valid = !text.empty() && text.size() <= 4;
    unsigned value = 0;
    for (wchar_t ch : text) {
        if (!std::iswxdigit(static_cast<wint_t>(ch)) || ch > 0x7F) {
            valid = false;
            break;
        }
        value = value * 16 + static_cast<unsigned>(std::iswdigit(static_cast<wint_t>(ch))
                                                       ? ch - L'0'
                                                       : std::towupper(static_cast<wint_t>(ch)) - L'A' + 10);
    }
    if (!valid) {
        face::Beep();
        return 255;
    }
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

int EscapeCode(int letter) {
    switch (letter) {
        case '\\':
            return 92;
        case 'n':
            return 10;  // line feed, as in C
        case 'r':
            return 13;  // carriage return
        case 't':
            return 9;
        default:
            return -1;
    }
}

std::wstring ConsoleTexts::TakeQueueValue() {
    const std::wstring value = PopQueueElement(queue);
    double number = 0;
    // Compared as a number, so 92 (the "\") is recognised however it was written. "92,110,65"
    // delivers "10" and leaves "65".
    if (!charMode || !ElementNumber(value, number) || number != 92) return value;
    const std::wstring letter = PopQueueElement(queue);
    double code = -1;
    // A "\" at the end of the queue, or before an element that is no number, is delivered as
    // itself; that element is already gone.
    if (!ElementNumber(letter, code)) return L"92";
    if (code == 'x') return HexEscape(queue);
    const int escaped = EscapeCode(static_cast<int>(code));
    return std::to_wstring(escaped < 0 || code != static_cast<int>(code) ? 92 : escaped);
}

bool ConsoleTexts::AddAnswer(const std::wstring& answer) {
    if (answer.empty()) return false;
    if (charMode) {
        AppendElement(queue, TextToCodes(answer));
        return true;
    }
    std::wstring rest = answer;
    bool more = true;
    while (more) {
        // Looked up before the pop, because afterwards "5" and "5," both leave an empty rest. The
        // second still has an empty item to come, which gets the message.
        more = rest.find(L',') != std::wstring::npos;
        const std::wstring item = PopQueueElement(rest);
        double value = 0;
        if (!ElementNumber(item, value)) {
            ControlMessageBox(
                L"Invalid input. One or more numbers are invalid. Please input single byte values 0 to "
                L"255 only.",
                MB_OK);
        } else if (vb::RoundHalfEven(value) < 0 || vb::RoundHalfEven(value) > 255) {
            ControlMessageBox(L"Invalid input. Please input single byte values 0 to 255 only.", MB_OK);
        } else {
            // Rounding serves only the range check; "65.5" is queued as typed. Good items stay
            // queued even when others in the same answer are refused.
            AppendElement(queue, item);
        }
    }
    return true;
}

bool ConsoleTexts::AskAndAdd() {
    const std::wstring answer =
        charMode ? face::InputBox(L"Enter text to be added to the queue.", L"Add text to queue")
                 : face::InputBox(L"Enter comma separated byte values (0-255) to be added to the queue.",
                                  L"Add byte(s) to queue");
    return AddAnswer(answer);
}

}  // namespace console
