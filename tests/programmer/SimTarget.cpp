#include "SimTarget.h"

#include <algorithm>
#include <cstdio>

#include "programmer/data/KtPicChip.h"
#include "programmer/engine/EVantrel.h"

namespace progtest {

namespace {
std::string Hex(int v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", v);
    return buffer;
}
}  // namespace

// --- 14-bit chip ----------------------------------------------------------------------------

SimPic14::SimPic14(const KtPicChip& chip, int revision)
    : program(static_cast<size_t>(chip.ProgramSpan + 1), 0x3FFF),
      eeprom(static_cast<size_t>(std::max(chip.EEPROMSpan + 1, 1)), 0xFF),
      hasConfig2(chip.HasConfig2) {
    config.fill(0x3FFF);
    config[6] = (chip.DeviceId | revision) & 0x3FFF;
}

void SimPic14::Enter(int vddOrder) {
    inMode = requiredVddOrder == 0 || vddOrder == requiredVddOrder;
    pc = 0;
    m_answer = -1;
}

int SimPic14::ReadWord() const {
    if (pc < 0x2000) return program[static_cast<size_t>(pc) % program.size()];
    int offset = pc - 0x2000;
    if (offset < 9) return config[static_cast<size_t>(offset)];
    return 0x3FFF;
}

void SimPic14::Write(bool andOnly) {
    auto store = [&](int& cell, int value) { cell = andOnly ? (cell & value) : value; };
    if (m_latchData) {
        if (pc < 0x2000) store(eeprom[static_cast<size_t>(pc) % eeprom.size()], m_latch & 0xFF);
        return;
    }
    if (pc < 0x2000) {
        size_t a = static_cast<size_t>(pc) % program.size();
        if (static_cast<int>(a) == stuckAddress) return;
        store(program[a], m_latch);
        return;
    }
    int offset = pc - 0x2000;
    if (configLocked) return;
    if (offset <= 3 || offset == 7 || (offset == 8 && hasConfig2)) store(config[static_cast<size_t>(offset)], m_latch);
}

void SimPic14::Command(int command, int data) {
    int type = command & 0x1C0;
    int code = command & 0x3F;
    if (type != 0x040 && type != 0x080 && type != 0x0C0) {
        faults.push_back("18F command " + Hex(command) + " to a 14-bit chip");
        return;
    }
    if (!inMode) {
        if (type == 0x080) m_answer = 0x3FFF;
        return;
    }
    switch (code) {
        case 0x00:
            pc = 0x2000;
            m_latch = data & 0x3FFF;
            m_latchData = false;
            break;
        case 0x02:
            m_latch = data & 0x3FFF;
            m_latchData = false;
            break;
        case 0x03:
            m_latch = data & 0xFF;
            m_latchData = true;
            break;
        case 0x04:
            m_answer = ReadWord();
            break;
        case 0x05:
            m_answer = pc < 0x2000 ? eeprom[static_cast<size_t>(pc) % eeprom.size()] : 0xFF;
            break;
        case 0x06:
            ++pc;
            if (pc >= 0x4000) pc = 0x2000;
            break;
        case 0x08:
            Write(false);
            break;
        case 0x18:
            Write(true);
            break;
        case 0x09:
            ++bulkErases;
            if (eraseFailures > 0) {
                --eraseFailures;
                break;
            }
            std::fill(program.begin(), program.end(), 0x3FFF);
            if (pc >= 0x2000) {
                for (int i : {0, 1, 2, 3, 7, 8}) config[static_cast<size_t>(i)] = 0x3FFF;
            }
            break;
        case 0x0B:
            std::fill(eeprom.begin(), eeprom.end(), 0xFF);
            break;
        case 0x1F:
            ++bulkErases;
            std::fill(program.begin(), program.end(), 0x3FFF);
            std::fill(eeprom.begin(), eeprom.end(), 0xFF);
            for (int i : {0, 1, 2, 3, 7, 8}) config[static_cast<size_t>(i)] = 0x3FFF;
            break;
        default:
            faults.push_back("unknown 14-bit command " + Hex(command));
    }
}

int SimPic14::Answer() {
    if (m_answer < 0) {
        faults.push_back("answer read without a read command");
        return 0x3FFF;
    }
    int a = m_answer;
    m_answer = -1;
    return a;
}

// --- 18F chip ------------------------------------------------------------------------------

SimPic18::SimPic18(const KtPicChip& chip, int revision)
    : code(static_cast<size_t>(2 * (chip.ProgramSpan + 1)), 0xFF),
      eeprom(static_cast<size_t>(std::max(chip.EEPROMSpan + 1, 1)), 0xFF) {
    id.fill(0xFF);
    config.fill(0xFF);
    devid1 = (chip.DeviceId & 0xE0) | (revision & 0x1F);
    devid2 = (chip.DeviceId >> 8) & 0xFF;
}

void SimPic18::Enter(int vddOrder) {
    inMode = requiredVddOrder == 0 || vddOrder == requiredVddOrder;
    tblptr = 0;
    m_buffer.clear();
    m_answer = -1;
}

int SimPic18::ReadByte(int a) const {
    if (a >= 0 && a < static_cast<int>(code.size())) return code[static_cast<size_t>(a)];
    if (a >= 0x200000 && a <= 0x200007) return id[static_cast<size_t>(a - 0x200000)];
    if (a >= 0x300000 && a <= 0x30000D) return config[static_cast<size_t>(a - 0x300000)];
    if (a == 0x3FFFFE) return devid1;
    if (a == 0x3FFFFF) return devid2;
    return 0xFF;
}

void SimPic18::Latch(int a, int byte) {
    m_buffer.emplace_back(a, byte & 0xFF);
}

void SimPic18::ChipErase() {
    ++chipErases;
    std::fill(code.begin(), code.end(), 0xFF);
    std::fill(eeprom.begin(), eeprom.end(), 0xFF);
    id.fill(0xFF);
    config.fill(0xFF);
}

void SimPic18::Core(int op) {
    auto sfrWrite = [&](int f) {
        switch (f) {
            case 0xF8:
                tblptr = (tblptr & 0x00FFFF) | ((w & 0x3F) << 16);
                break;
            case 0xF7:
                tblptr = (tblptr & 0x3F00FF) | (w << 8);
                break;
            case 0xF6:
                tblptr = (tblptr & 0x3FFF00) | w;
                break;
            case 0xF5:
                m_tablat = w;
                break;
            case 0xA9:
                m_eeadr = (m_eeadr & 0xFF00) | w;
                break;
            case 0xAA:
                m_eeadr = (m_eeadr & 0x00FF) | (w << 8);
                break;
            case 0xA8:
                m_eedata = w;
                break;
            case 0xA7:
                m_unlock = (w == 0x55) ? 1 : (w == 0xAA && m_unlock == 1 ? 2 : 0);
                break;
            default:
                faults.push_back("MOVWF to " + Hex(f));
        }
    };
    if (op == 0x0000) return;       // NOP
    if ((op & 0xFF00) == 0x0E00) {  // MOVLW
        w = op & 0xFF;
    } else if ((op & 0xFF00) == 0x6E00) {  // MOVWF f
        sfrWrite(op & 0xFF);
    } else if ((op & 0xF1FF) == 0x80A6 || (op & 0xF1FF) == 0x90A6) {  // BSF / BCF EECON1
        int bit = (op >> 9) & 7;
        bool set = (op & 0xF000) == 0x8000;
        m_eecon1 = set ? (m_eecon1 | (1 << bit)) : (m_eecon1 & ~(1 << bit));
        bool eeprom_ = (m_eecon1 & 0xC0) == 0;
        if (set && bit == 0 && eeprom_) m_eedata = eeprom[static_cast<size_t>(m_eeadr) % eeprom.size()];
        if (set && bit == 1) {
            if (eeprom_ && (m_eecon1 & 0x04) && m_unlock == 2) {
                eeprom[static_cast<size_t>(m_eeadr) % eeprom.size()] = m_eedata;
            } else {
                faults.push_back("EEPROM write without unlock");
            }
            m_unlock = 0;
            m_eecon1 &= ~0x02;
        }
    } else if (op == 0x2AF6) {  // INCF TBLPTRL
        tblptr = (tblptr & 0x3FFF00) | ((tblptr + 1) & 0xFF);
    } else if (op == 0x50A8) {  // MOVF EEDATA, W
        w = m_eedata;
    } else if ((op & 0xFF00) == 0xEF00 || (op & 0xF000) == 0xF000) {  // GOTO (both words)
    } else {
        faults.push_back("core instruction " + Hex(op));
    }
}

void SimPic18::Command(int command, int data) {
    int type = command & 0x1C0;
    int c = command & 0x0F;
    if (type == 0x040 || type == 0x080 || type == 0x0C0) {
        // 6-bit commands mean nothing to an 18F: reads answer 0 (all ones outside program mode).
        if (type == 0x080) m_answer = inMode ? 0 : 0x3FFF;
        return;
    }
    if (!inMode) {
        if (type == 0x180) m_answer = 0xFF;
        return;
    }
    int low = data & 0xFF;
    int high = (data >> 8) & 0xFF;
    if (type == 0x1C0) {
        switch (c) {
            case 0x0:
                Core(data & 0xFFFF);
                break;
            case 0xC:
                if (tblptr == 0x3C0004) {
                    if (low & 0x80) ChipErase();
                } else if (tblptr < 0x3C0000 || tblptr > 0x3C0006) {
                    faults.push_back("table write (no programming) at " + Hex(tblptr));
                }
                break;
            case 0xD:
            case 0xF:
                if (tblptr >= 0x300000 && tblptr <= 0x3000FF) {
                    // Registers past the last one do not exist: writes to them go nowhere.
                    if (tblptr > 0x30000D) break;
                    if (c == 0xF) {
                        config[static_cast<size_t>(tblptr - 0x300000)] = (tblptr & 1) ? high : low;
                    } else {
                        faults.push_back("configuration written without programming");
                    }
                    break;
                }
                Latch(tblptr & ~1, low);
                Latch(tblptr | 1, high);
                if (c == 0xD) {
                    tblptr += 2;
                } else {
                    for (auto [a, byte] : m_buffer) {
                        if (a >= 0 && a < static_cast<int>(code.size())) {
                            code[static_cast<size_t>(a)] &= byte;
                        } else if (a >= 0x200000 && a <= 0x200007) {
                            id[static_cast<size_t>(a - 0x200000)] &= byte;
                        } else {
                            faults.push_back("programming at " + Hex(a));
                        }
                    }
                    m_buffer.clear();
                }
                break;
            default:
                faults.push_back("18F write command " + Hex(command));
        }
        return;
    }
    if (type == 0x180) {
        switch (c) {
            case 0x8:
                m_answer = ReadByte(tblptr);
                break;
            case 0x9:
                m_answer = ReadByte(tblptr++);
                break;
            case 0x2:
                m_answer = m_tablat;
                break;
            default:
                faults.push_back("18F read command " + Hex(command));
        }
        return;
    }
    faults.push_back("command " + Hex(command) + " to an 18F");
}

int SimPic18::Answer() {
    if (m_answer < 0) {
        faults.push_back("answer read without a read command");
        return 0xFF;
    }
    int a = m_answer;
    m_answer = -1;
    return a;
}

// --- Board ---------------------------------------------------------------------------------

std::vector<std::pair<int, int>> SimBoard::Sent() const {
    std::vector<std::pair<int, int>> out;
    for (const SimEvent& e : log)
        if (e.kind == SimEvent::Send) out.emplace_back(e.command, e.data);
    return out;
}

void SimBoard::Require(const char* operation) {
    if (attached && commandsUntilVanish == 0) attached = false;
    if (!attached) throw EVantrel("USB device is not detected", std::string("SimBoard::") + operation);
    if (commandsUntilVanish > 0) --commandsUntilVanish;
}

bool SimBoard::CheckCable(std::string& reason, bool) {
    if (attached) return true;
    reason = "USB cable is not connected";
    return false;
}

bool SimBoard::CheckBoard(std::string& reason) {
    if (!CheckCable(reason, false)) return false;
    if (powered) return true;
    reason = "Slave PICmicro has no power";
    return false;
}

void SimBoard::SetProgramMode() {
    Require("SetProgramMode");
    log.push_back({SimEvent::Enter, vddSwitching ? *vddSwitching : 0, 0});
    if (chip) chip->Enter(vddSwitching ? *vddSwitching : 0);
}

void SimBoard::ClearProgramMode() {
    log.push_back({SimEvent::Leave, 0, 0});
    if (chip && attached) chip->Leave();
}

void SimBoard::SendCommand(int command, std::int16_t data16) {
    Require("SendCommand");
    int data = static_cast<std::uint16_t>(data16);
    if (!IsValidCommand(command)) throw EVantrel("Illegal command", "SimBoard::SendCommand");
    log.push_back({SimEvent::Send, command, data});
    int type = CommandType(command);
    if (type == KtCmdType::Board) {
        if ((command & 0x3F) == 24 && chip) chip->Step(data & 0xFF);
        return;
    }
    if (type == KtCmdType::Pause) return;
    if (chip) {
        chip->Command(command, data);
    }
}

int SimBoard::ReadCommand() {
    if (!attached) return -1;
    log.push_back({SimEvent::Read, 0, 0});
    return chip ? chip->Answer() : 0x3FFF;
}

int SimBoard::MultiReadCommand(int values[8]) {
    if (!attached) return -1;
    for (int i = 0; i < 8; ++i) values[i] = 0;
    return 0;
}

int SimBoard::ChipRead(int command) {
    if (!chip) return command == 0x189 ? 0xFF : 0x3FFF;
    chip->Command(command, 0);
    return chip->Answer();
}

bool SimBoard::ReadProgMem4(int words[4]) {
    if (!attached) return false;
    bool family18 = is18F && *is18F;
    log.push_back({SimEvent::Read4, family18 ? 27 : 25, 0});
    for (int i = 0; i < 4; ++i) {
        if (family18) {
            int low = ChipRead(0x189);
            words[i] = low + 256 * ChipRead(0x189);
        } else {
            words[i] = ChipRead(0x084);
            if (chip) chip->Command(0x046, 0);
        }
    }
    return true;
}

bool SimBoard::ReadDataMem8(int bytes[8]) {
    if (is18F && *is18F) throw EVantrel("18F accessing <ReadDataMem8>", "SimBoard::ReadDataMem8");
    if (!attached) return false;
    log.push_back({SimEvent::Read8, 26, 0});
    for (int i = 0; i < 8; ++i) {
        bytes[i] = ChipRead(0x085) & 0xFF;
        if (chip) chip->Command(0x046, 0);
    }
    return true;
}

int SimBoard::WriteProgramMemory(int n, const std::uint8_t* data, std::uint8_t* echo) {
    if (!attached) return -1;
    log.push_back({SimEvent::PipeWrite, n, 0});
    for (int i = 0; i + 1 < n; i += 2) {
        if (chip) {
            chip->Command(0x0C2, data[i] | (data[i + 1] << 8));
            chip->Command(0x048, 0);
        }
        int r = ChipRead(0x084);
        echo[i] = static_cast<std::uint8_t>(r & 0xFF);
        echo[i + 1] = static_cast<std::uint8_t>((r >> 8) & 0xFF);
        if (chip) chip->Command(0x046, 0);
    }
    return 0;
}

int SimBoard::ReadProgramMemory(int words, int* values) {
    if (!attached) return -1;
    log.push_back({SimEvent::PipeRead, words, 0});
    for (int i = 0; i < words; ++i) {
        values[i] = ChipRead(0x084);
        if (chip) chip->Command(0x046, 0);
    }
    return 0;
}

int SimBoard::ReadEEPROMMemory(int n, int* values) {
    if (!attached) return -1;
    log.push_back({SimEvent::PipeRead, n, 1});
    for (int i = 0; i < n; ++i) {
        values[i] = ChipRead(0x085) & 0xFF;
        if (chip) chip->Command(0x046, 0);
    }
    return 0;
}

void SimBoard::SetScheme(int slot, int n, const std::uint8_t*) {
    log.push_back({SimEvent::Scheme, slot, n});
}

}  // namespace progtest
