#pragma once
// The serial console's texts: the queue, the received list and the sent list of a console
// control, each a list of one-byte elements in decimal joined by single commas (elements the
// user typed in byte mode stay as typed), and the conversions between them and text through
// the Windows-1252 code page.
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace console {

// The list's elements as characters: codes below 32 and 127 as "*"; an element that is no
// number is skipped; one outside 0 to 255 shows the conversion message and is skipped.
std::wstring CodesToText(const std::wstring& list);
// Each character's code in decimal, joined by commas (a character outside the code page as
// its "?").
std::wstring TextToCodes(const std::wstring& text);
// The list, a comma and the element (the element alone on an empty list).
void AppendElement(std::wstring& list, const std::wstring& element);
// The text before the first comma, the list keeping the rest (the whole list when it holds
// no comma); the empty text on an empty list.
std::wstring PopQueueElement(std::wstring& list);

// Two upper-case hexadecimal digits.
std::wstring MyHex(BYTE value);
// The text as a 16-bit hexadecimal number ("FFFF" is -1); a beep and 255 when it is none.
std::int16_t MyHexToInt(const std::wstring& text);

// The code the escape letter after a "\" delivers in character mode; -1 for no escape of
// its own (the "\" itself is delivered and the letter dropped). "x" is the hexadecimal
// escape and is not in this table.
int EscapeCode(int letter);

class ConsoleTexts {
public:
    std::wstring queue, received, sent;
    // Character mode: the texts are shown as characters and escapes are decoded.
    bool charMode = true;

    // The next value for the receiving program off a queue that is not empty: the element as
    // it stood, or in character mode the number of an escape in decimal.
    std::wstring TakeQueueValue();
    // The user's answer added to the queue: in character mode its codes; in byte mode each
    // comma-separated item that reads as a number from 0 to 255, as typed (the others show
    // their message). False when the answer was empty.
    bool AddAnswer(const std::wstring& answer);
    // Asks the user for text or bytes (the face's input box) and adds the answer.
    bool AskAndAdd();

    // The three texts as the console shows them in its mode.
    std::wstring ShownQueue() const { return Shown(queue); }
    std::wstring ShownReceived() const { return Shown(received); }
    std::wstring ShownSent() const { return Shown(sent); }
    // The captions of the three labels in the mode.
    std::wstring SentCaption() const { return charMode ? L"Characters sent" : L"Bytes sent"; }
    std::wstring ReceivedCaption() const { return charMode ? L"Characters received" : L"Bytes received"; }
    std::wstring QueueCaption() const { return charMode ? L"Characters in queue" : L"Bytes in queue"; }

private:
    std::wstring Shown(const std::wstring& list) const { return charMode ? CodesToText(list) : list; }
};

}  // namespace console
