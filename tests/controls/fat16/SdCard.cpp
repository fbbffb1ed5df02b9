/*
 * Plays the card's side of an SPI link one byte at a time. Each exchange first takes its reply
 * from the front of a shared answer queue and only then looks at the byte received, so an answer
 * starts with the following exchange. Six gathered bytes make a command, whose execution refills
 * the queue; an accepted write also moves the state on to wait for a token and then the data,
 * before commands are heard again.
 */
#include "SdCard.h"

namespace fat16test {

SdCard::SdCard(std::vector<std::uint8_t> image, bool highCapacity)
    : m_image(std::move(image)), m_highCapacity(highCapacity) {}

std::uint8_t SdCard::Transfer(std::uint8_t sent) {
    std::uint8_t out = 0xFF;
    if (!m_answer.empty()) {
        out = m_answer.front();
        m_answer.pop_front();
    }
    switch (m_state) {
        case State::Command:
            // Only a byte with top bits 01 opens a command: 0x51 does, 0xFF does not. Once one is
            // open, any value is taken, since argument bytes may be anything.
            if (m_command.empty() && (sent & 0xC0) != 0x40) break;
            m_command.push_back(sent);
            if (m_command.size() == 6) {
                Execute();
                m_command.clear();
            }
            break;
        case State::WriteToken:
            if (sent == 0xFE) {
                m_state = State::WriteData;
                m_data.clear();
            }
            break;
        case State::WriteData:
            m_data.push_back(sent);
            // The two bytes after the 512 are awaited but not copied into the image.
            if (m_data.size() == 512 + 2) {
                std::copy(m_data.begin(), m_data.begin() + 512,
                          m_image.begin() + static_cast<std::ptrdiff_t>(m_writeAt));
                ++m_written;
                // Accepted, then busy for two bytes.
                m_answer = {0x05, 0x00, 0x00};
                m_state = State::Command;
            }
            break;
    }
    return out;
}

bool SdCard::Block(std::uint32_t argument, std::size_t& offset) const {
    // Widened before multiplying, as block 0x800000 times 512 no longer fits 32 bits. Argument 3
    // gives offset 1536 in block addressing; in byte addressing it is refused as unaligned.
    const std::uint64_t at = m_highCapacity ? std::uint64_t{argument} * 512 : argument;
    if (at % 512 != 0 || at + 512 > m_image.size()) return false;
    offset = static_cast<std::size_t>(at);
    return true;
}

void SdCard::Execute() {
    const int index = m_command[0] & 0x3F;
    const std::uint32_t argument = (std::uint32_t{m_command[1]} << 24) | (std::uint32_t{m_command[2]} << 16) |
                                   (std::uint32_t{m_command[3]} << 8) | m_command[4];
    const bool application = m_application;
    // Cleared on every command, so the prefix set by 55 reaches only the one that follows.
    m_application = false;
    m_commands.push_back((application ? "ACMD" : "CMD") + std::to_string(index));
    const std::uint8_t idle = m_ready ? 0x00 : 0x01;
    // Drops any unread rest of the previous answer.
    m_answer.clear();
    m_answer.push_back(0xFF);
    std::size_t offset = 0;
    switch (index) {
        case 0:
            m_ready = false;
            m_initPolls = 0;
            m_answer.push_back(0x01);
            break;
        case 8:
            m_answer.insert(m_answer.end(), {idle, 0x00, 0x00, 0x01, static_cast<std::uint8_t>(argument & 0xFF)});
            break;
        case 55:
            m_application = true;
            m_answer.push_back(idle);
            break;
        case 41:
            if (!application) {
                m_answer.push_back(0x05);
                break;
            }
            // Busy for the first two polls, as a card still waking.
            if (++m_initPolls > 2) m_ready = true;
            // Reads m_ready again because idle was worked out before this poll could change it.
            m_answer.push_back(m_ready ? 0x00 : 0x01);
            break;
        case 58:
            m_answer.insert(m_answer.end(),
                            {idle, static_cast<std::uint8_t>(m_highCapacity ? 0xC0 : 0x80), 0xFF, 0x80, 0x00});
            break;
        case 16:
            m_answer.push_back(argument == 512 ? idle : 0x40);
            break;
        case 17:
            if (!m_ready || !Block(argument, offset)) {
                m_answer.push_back(0x20);
                break;
            }
            m_answer.insert(m_answer.end(), {0x00, 0xFF, 0xFF, 0xFE});
            m_answer.insert(m_answer.end(), m_image.begin() + static_cast<std::ptrdiff_t>(offset),
                            m_image.begin() + static_cast<std::ptrdiff_t>(offset + 512));
            m_answer.insert(m_answer.end(), {0x12, 0x34});
            break;
        case 24:
            if (!m_ready || !Block(argument, offset)) {
                m_answer.push_back(0x20);
                break;
            }
            m_answer.push_back(0x00);
            // Kept for later calls, when the data arrives; Block has already checked that the
            // whole block lies in the image.
            m_writeAt = offset;
            m_state = State::WriteToken;
            break;
        default:
            m_answer.push_back(static_cast<std::uint8_t>(idle | 0x04));
            break;
    }
}

}  // namespace fat16test
