#pragma once
// A memory card in SPI mode over an image file's bytes, as the chip run's SPI device: it answers
// the start-up commands (CMD0, CMD8, CMD55 with ACMD41, CMD58, CMD16) and reads (CMD17) and
// writes (CMD24) single 512-byte blocks of the image, block-addressed as a high-capacity card
// or byte-addressed as a standard one. Bytes the chip sends outside a command are clocks.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace fat16test {

class SdCard {
public:
    SdCard(std::vector<std::uint8_t> image, bool highCapacity);
    // The answer to one byte the chip clocks out.
    std::uint8_t Transfer(std::uint8_t sent);
    // The answer the next byte gets (a software SPI shifts it out while the byte comes in).
    std::uint8_t Next() const { return m_answer.empty() ? 0xFF : m_answer.front(); }
    const std::vector<std::uint8_t>& Image() const { return m_image; }
    // The commands in the order they came ("CMD0", "ACMD41", ...) and the blocks written.
    const std::vector<std::string>& Commands() const { return m_commands; }
    std::size_t BlocksWritten() const { return m_written; }

private:
    enum class State { Command, WriteToken, WriteData };
    void Execute();
    bool Block(std::uint32_t argument, std::size_t& offset) const;

    std::vector<std::uint8_t> m_image;
    bool m_highCapacity;
    State m_state = State::Command;
    std::vector<std::uint8_t> m_command;
    std::deque<std::uint8_t> m_answer;
    std::vector<std::uint8_t> m_data;
    std::size_t m_writeAt = 0;
    bool m_application = false;
    int m_initPolls = 0;
    bool m_ready = false;
    std::vector<std::string> m_commands;
    std::size_t m_written = 0;
};

}  // namespace fat16test
