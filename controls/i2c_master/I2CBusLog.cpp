/*
 * Keeps the bus log's two lines in step, hands out the queued bytes and derives the display texts.
 * Records enter through Append, typed answers through AddAnswer, and TakeByte removes one item
 * from the queue at a time. Each change ends in Rebuild, which copies only the characters of the
 * lines it has not yet shown.
 */
#include "controls/i2c_master/I2CBusLog.h"

#include "controls/framework/ControlMessages.h"
#include "controls/framework/VbRuntime.h"
#include "platform/com/ComError.h"
#include "support/MessageBox.h"

namespace i2c_master {

namespace {

// The item as a number; false when it does not read as one.
bool QueueNumber(const std::wstring& item, double& value) {
    if (item.empty() || !vb::IsNumeric(item)) return false;
    // A conversion that still fails counts as no number: AddAnswer then shows its message, and
    // TakeByte gives 255.
    try {
        value = vb::CDbl(item);
        return true;
    } catch (const plat::ComError&) {
        return false;
    }
}

// Cuts the first item off the list together with its comma: "1,2,3" gives "1" and leaves "2,3".
// Without a comma the whole list is taken and left empty.
std::wstring NextItem(std::wstring& list) {
    const size_t comma = list.find(L',');
    std::wstring item;
    if (comma == std::wstring::npos) {
        item.swap(list);
    } else {
        item = list.substr(0, comma);
        list.erase(0, comma + 1);
    }
    return item;
}

}  // namespace

void BusLog::Append(const std::wstring& record, std::wstring& line, std::wstring& other) {
    // Blanks of the record's length keep the lines equally long: "S" sent and then "12" read gives
    // "S,  " and " ,12".
    const std::wstring blanks(record.size(), L' ');
    if (m_sent.empty() && m_received.empty()) {
        line = record;
        other = blanks;
    } else {
        line += L"," + record;
        other += L"," + blanks;
    }
    Rebuild();
}

int BusLog::TakeByte() {
    if (m_queue.empty()) return 255;
    const std::wstring item = NextItem(m_queue);
    int value = 255;
    double number = 0;
    if (QueueNumber(item, number)) value = static_cast<int>(vb::RoundHalfEven(number)) & 0xFF;
    Rebuild();
    return value;
}

void BusLog::AddAnswer(const std::wstring& answer) {
    if (answer.empty()) return;
    std::wstring rest = answer;
    bool more = true;
    while (more) {
        // Looked up before NextItem removes the comma, so that an empty item after a last comma is
        // still seen: "5," queues 5 and then shows the message for the empty item.
        more = rest.find(L',') != std::wstring::npos;
        const std::wstring item = NextItem(rest);
        double value = 0;
        if (!QueueNumber(item, value)) {
            ControlMessageBox(
                L"Invalid input. One or more numbers are invalid - please input single byte values 0 to 255", MB_OK);
        } else if (value < 0 || value > 255) {
            ControlMessageBox(L"Invalid input. Please input single byte values 0 to 255 only.", MB_OK);
        } else if (m_queue.empty()) {
            m_queue = item;
        } else {
            m_queue += L"," + item;
        }
    }
    Rebuild();
}

void BusLog::ClearData() {
    m_sent.clear();
    m_received.clear();
    m_shownSent.clear();
    m_shownReceived.clear();
    // Reset together with the display texts, since Rebuild appends to them from this position.
    m_scanned = 0;
    m_column = 1;
    Rebuild();
}

void BusLog::ClearQueue() {
    m_queue.clear();
    Rebuild();
}

// The scan goes on from where it stopped: the lines only grow until they are cleared.
void BusLog::Rebuild() {
    if (m_scanned > m_received.size() || m_scanned > m_sent.size()) {
        m_shownSent.clear();
        m_shownReceived.clear();
        m_scanned = 0;
    }
    if (m_scanned == 0) m_column = 1;
    for (; m_scanned < m_received.size() && m_scanned < m_sent.size(); ++m_scanned) {
        const wchar_t received = m_received[m_scanned], sent = m_sent[m_scanned];
        m_shownReceived += received;
        m_shownSent += sent;
        // With three-character records the commas fall at columns 4, 8 and so on to 24, the first
        // past 21, so the line breaks after six records. Setting the column to 0 lets the
        // increment below start the new line at 1.
        if ((received == L',' || sent == L',') && m_column > 21) {
            m_shownReceived += L"\r\n";
            m_shownSent += L"\r\n";
            m_column = 0;
        }
        ++m_column;
    }
}

}  // namespace i2c_master
