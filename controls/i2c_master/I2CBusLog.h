#pragma once
// The I2C master's bus log: two lines of equal length, the master's records (start "S",
// restart "R", stop "P" and the bytes it puts on the bus) in one and the bytes read in the
// other, each record standing over spaces in the other line and the records separated by a
// comma in both; the queue of bytes the user typed for the program to read; and the two
// display texts, broken after the first comma at column 22 or later of a display line, at the
// same place in both. None of it is saved; a run neither clears nor resets it.
#include <cstdint>
#include <string>

namespace i2c_master {

class BusLog {
public:
    const std::wstring& Sent() const { return m_sent; }
    const std::wstring& Received() const { return m_received; }
    const std::wstring& Queue() const { return m_queue; }
    // The display texts (lines joined by CR LF).
    const std::wstring& ShownSent() const { return m_shownSent; }
    const std::wstring& ShownReceived() const { return m_shownReceived; }

    // A record of the master's, or of the bytes read.
    void AppendSent(const std::wstring& record) { Append(record, m_sent, m_received); }
    void AppendReceived(const std::wstring& record) { Append(record, m_received, m_sent); }
    // The next queued byte (the item before the first comma, rounded half to even), the queue
    // keeping what follows; 255 when the queue is empty.
    int TakeByte();
    // The user's answer added to the queue: each comma-separated item that reads as a number
    // from 0 to 255, as typed; each other item shows its message and is skipped.
    void AddAnswer(const std::wstring& answer);
    // The face's buttons: clear characters, delete queue.
    void ClearData();
    void ClearQueue();

private:
    void Append(const std::wstring& record, std::wstring& line, std::wstring& other);
    void Rebuild();

    std::wstring m_queue, m_sent, m_received;
    std::wstring m_shownSent, m_shownReceived;
    size_t m_scanned = 0;  // the positions of the lines the display texts hold
    std::int16_t m_column = 1;
};

}  // namespace i2c_master
