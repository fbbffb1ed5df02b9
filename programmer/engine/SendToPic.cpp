// Sending the loaded HEX image into the chip, region by region, and verifying it.
#include <array>

#include "programmer/data/KtHexFile.h"
#include "programmer/engine/QlpcommsInternal.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"

namespace {
constexpr const char* kSendSource = "KtQLPComms::SendToPIC";
}

// Runs the phases in a fixed order: erase, program, EEPROM, configuration, IDs, verify. A single
// goOn flag links them: a refused question, a failed write or a cancel clears it, and later phases
// are skipped while the closing steps still run. A missing or unloaded image throws before the
// board is touched.
void KtQLPComms::SendToPIC() {
    qlp::PriorityGuard priority(*this);
    VddOrderFound = false;
    m_state.WriteStdOut("Sending program...\n");
    // A member that outlives the run, so the result of an earlier operation has to be cleared
    // first.
    Failed = false;
    if (!HexImage || !HexImage->Loaded) throw EVantrel("No valid HEX file is loaded", kSendSource);
    // The image, not the selected chip, decides which write path all later phases take.
    Is18F = HexImage->Is18F();
    const std::int64_t start = m_runtime->TickMs();

    OperationChip op;
    bool boardOk = BoardCheckOfOperation(true);
    // -1 records that the board check failed, -2 that no USB programmer is in use and so no
    // version was asked for.
    FirmwareVersion = !boardOk ? -1 : (UseUSBProgrammer ? Transport->GetFirmwareVersion() : -2);
    op.goOn = boardOk;
    std::string failure;
    std::string result;
    bool verifyMismatch = false;
    int progCount = 0;
    int dataCount = 0;

    if (boardOk) {
        // Has to come before the range checks below, which read Chip.
        ChooseChipOfOperation(op, op.goOn, true);
        KtHexFile& image = *HexImage;
        const int hp = image.HighestProgramIndex;
        const int he = image.HighestEEPROMIndex;
        // An alias, not a copy: clearing goOn anywhere below also changes op.goOn.
        bool& goOn = op.goOn;
        // -1 means nothing was saved; the restore further down tests for it.
        int savedOscCal = -1;
        int savedBandGap = -1;
        // Writes the entries one by one (blank ones skipped), stepping the chip's address after
        // each; a write that does not verify names its place and ends the run.
        auto writeEach = [&](int last, int stride, const char* place, auto&& entry, auto&& write, int& counter) {
            // The index counts image entries, and stride turns it into a chip position: program
            // entries come in byte pairs, so i = 10 with stride 2 is reported as word 5.
            for (int i = 0; i <= last; i += stride) {
                int value = entry(i);
                // A negative entry is one the HEX file does not set. It is neither written nor
                // counted.
                if (value >= 0) {
                    if (!write(value)) {
                        failure = std::string(place) + " (" + std::to_string(i / stride) + ")";
                        Failed = true;
                        goOn = false;
                        return;
                    }
                    ++counter;
                }
                // Sent for skipped entries as well; otherwise the next value would be written to
                // the wrong address.
                Transport->SendCommand(0x046, 0);
                m_state.StepProgress(1);
                PumpMessages();
                if (CancelRequested) {
                    goOn = false;
                    return;
                }
            }
        };

        // The highest index counts bytes and is halved to compare words: 4095 gives word 2047.
        // Each of these three questions is asked only while the earlier answers let the run go on.
        if (goOn && hp / 2 > Chip->ProgramSpan)
            goOn = AskContinue("Hex file program memory is outside selected chip's memory range.");
        if (goOn && he > Chip->EEPROMSpan)
            goOn = AskContinue("Hex file data memory is outside selected chip's memory range.");
        if (goOn && image.Config[1] >= 0 && !Chip->HasConfig2)
            goOn = AskContinue("Hex file has config2 word, but selected chip does not.");
        // The calibration and band gap values must be read before the bulk erase below, which
        // would take them away.
        if (goOn && RetainOscCal && bCanReadBack) {
            savedOscCal = SaveOscCal();
            if (CancelRequested) goOn = false;
        }
        if (goOn && RetainBandGap && bCanReadBack) savedBandGap = SaveBandGap();
        ShowV1Message(0, "");

        if (ErasePicFirst) {
            if (goOn) {
                m_state.SetStatus("Erasing the PICmicro");
                m_state.SetStatus("NOTE: EEPROM data will also be erased!");
                BulkErase();
                ShowV1Message(1, "PICmicro has been erased.\n\n");
            }
            // Erasure can be checked only when the programmer can read back; if the chip is not
            // blank, the user decides whether to carry on.
            if (goOn && CheckErase && bCanReadBack && !IsPicErased())
                goOn = AskContinue("PICmicro has not been erased.");
            std::string reason;
            // When the cable check fails, the text it left in reason becomes the question put to
            // the user.
            if (goOn && OnParallelPort() && CheckCable && bCanReadBack && !Transport->CheckCable(reason, true))
                goOn = AskContinue(reason);
        }

        // The constants match the fixed steps further down: 14 configuration plus 8 ID steps on
        // 18F, otherwise 2 plus 7. For example, hp = 199 and he = 63 give 99 + 63 + 9 = 171.
        m_state.StartProgress(Is18F ? hp + he + 22 : hp / 2 + he + 9);
        if (goOn) Transport->SetProgramMode();

        if (goOn && hp >= 0) {
            m_state.SetStatus("Writing program memory");
            SetHighPriority(true);
            if (Is18F) {
                // On 18F the chip's own script does the writing and is handed the addresses of
                // both counters for the summary.
                InterpretScript(Chip->ProgScript, 0, &image, &dataCount, &progCount, 10);
                if (CancelRequested) goOn = false;
            } else if (OnPipe()) {
                KtPipeTransport& pipe = *m_transports.usb2;
                // Entry 0 holds the length and the scheme itself starts at entry 1, so n = 5 needs
                // at least 6 entries. The checks must stay ahead of SetScheme, which is given a
                // bare pointer and n.
                int n = Chip->ProgScheme[0];
                if (n > 40 || n >= static_cast<int>(Chip->ProgScheme.size()))
                    throw EVantrel("Scheme size is larger than the maximum scheme size", kSendSource);
                if (n == 0) throw EVantrel("Scheme size is zero or negative", kSendSource);
                pipe.SetScheme(1, n, Chip->ProgScheme.data() + 1);
                m_state.AddDebugLine("Setting programming scheme", false);
                // Each block carries 16 words. The last one is always sent whole: entries that are
                // unset or past the image go out as 0xFF, so hp = 40 sends bytes 0 to 63.
                for (int index = 0; index <= hp && goOn; index += 32) {
                    std::array<std::uint8_t, 32> block{};
                    std::array<std::uint8_t, 32> echo{};
                    for (int j = 0; j < 32; ++j) {
                        size_t k = static_cast<size_t>(index + j);
                        int v = k < image.Program.size() ? image.Program[k] : -1;
                        int byte = v < 0 ? 0xFF : (v & 0xFF);
                        // Odd entries are the high bytes of 14-bit words. Clearing the top two
                        // bits turns a blank pair into 0x3FFF, so that the echo can be compared
                        // byte for byte.
                        if ((index + j) % 2 != 0) byte &= 0x3F;
                        block[static_cast<size_t>(j)] = static_cast<std::uint8_t>(byte);
                    }
                    bool written = pipe.WriteProgramMemory(32, block.data(), echo.data()) >= 0;
                    m_state.StepProgress(16);
                    for (int j = 0; j < 32; ++j) {
                        // After a failed write call every byte of the block counts as wrong,
                        // whatever the echo holds. All differences go to the debug log, but only
                        // the first names the failure, as a word number: byte 37 is word 18.
                        if (written && block[static_cast<size_t>(j)] == echo[static_cast<size_t>(j)]) continue;
                        m_state.AddDebugLine(std::to_string(index + j) + ": 0x" +
                                                 vcl::IntToHex(block[static_cast<size_t>(j)], 2) + " ... 0x" +
                                                 vcl::IntToHex(echo[static_cast<size_t>(j)], 2),
                                             false);
                        // A block that reads back wrong fails the run like a word that does not verify.
                        if (!Failed) failure = "Program (" + std::to_string((index + j) / 2) + ")";
                        Failed = true;
                        goOn = false;
                    }
                    PumpMessages();
                    if (CancelRequested) goOn = false;
                }
                // Counts every word up to the highest, blanks included, whereas writeEach counts
                // only the words it wrote.
                progCount = (hp + 1) / 2;
            } else {
                // Joins two entries into a word, low byte first: 0x07 and 0x28 give 0x2807. If
                // either half is unset the result is -1, which writeEach skips.
                auto word = [&](int i) {
                    int low = image.Program[static_cast<size_t>(i)];
                    int high = image.Program[static_cast<size_t>(i + 1)];
                    return (low >= 0 && high >= 0) ? low + 256 * high : -1;
                };
                writeEach(
                    hp, 2, "Program", word, [&](int value) { return ProgramPIC(value, false, 0); }, progCount);
            }
            SetHighPriority(false);
        }
        // Outside the goOn test on purpose of order: a failed or cancelled write must also take
        // the chip out of program mode.
        Transport->ClearProgramMode();
        // Follows the program write and needs a value above zero, so neither the unsaved marker -1
        // nor 0 is written back.
        if (goOn && savedOscCal > 0) {
            RestoreOscCal(savedOscCal);
            if (CancelRequested) goOn = false;
        }

        if (goOn && he >= 0) {
            ShowV1Message(1, "Now sending EEPROM data.\n\n");
            m_state.SetStatus("Writing EEPROM memory");
            Transport->SetProgramMode();
            DelayMs(10);
            SetHighPriority(true);
            if (Is18F) {
                InterpretScript(Chip->DataScript, 0, &image, &dataCount, &progCount, 10);
            } else {
                auto byte = [&](int k) { return image.EEPROM[static_cast<size_t>(k)]; };
                writeEach(
                    he, 1, "EEPROM", byte, [&](int value) { return ProgramData(value); }, dataCount);
            }
            SetHighPriority(false);
            Transport->ClearProgramMode();
        }
        DelayMs(25);

        if (goOn) {
            ShowV1Message(1, "Now sending configuration data.\n\n");
            m_state.SetStatus("Writing configuration memory");
            Transport->SetProgramMode();
            DelayMs(10);
            SetHighPriority(true);
            if (Is18F) {
                std::array<int, 18> values{};
                // The words chosen on the configuration screen are the default. An entry the HEX
                // file does set replaces its word unless IgnoreHexFuse is on: with a chosen 0x81,
                // a file entry of 0x01 gives 0x01 and an unset one leaves 0x81.
                for (size_t i = 0; i < values.size(); ++i) {
                    values[i] = m_state.ConfigWords[i];
                    if (image.Config[i] >= 0 && !IgnoreHexFuse) values[i] = image.Config[i];
                }
                goOn = WriteConfigBytes18F(failure, values);
                m_state.StepProgress(14);
            } else {
                int word0 = m_state.ConfigWords[0];
                int word1 = m_state.ConfigWords[1];
                if (image.Config[0] >= 0 && !IgnoreHexFuse) word0 = image.Config[0];
                if (image.Config[1] >= 0 && !IgnoreHexFuse) word1 = image.Config[1];
                // Must follow the choice above, as it looks at the word that will really be
                // written. It runs only for a chip recognised by its device ID.
                if (op.detected) CheckMclrConfig(op.detected->Name, word0);
                // Mind the argument order: the second word goes before the first. The band gap is
                // -1 when none was saved.
                goOn = WriteConfigWords16F(savedBandGap, failure, word1, word0);
                m_state.StepProgress(2);
            }
        }
        Transport->ClearProgramMode();
        SetHighPriority(false);
        DelayMs(25);

        if (goOn) {
            ShowV1Message(1, "Now sending id-locations.\n\n");
            m_state.SetStatus("Writing id-locations");
            Transport->SetProgramMode();
            DelayMs(10);
            SetHighPriority(true);
            if (Is18F) {
                std::array<int, 8> ids{};
                for (size_t i = 0; i < ids.size(); ++i) ids[i] = image.Id[i];
                goOn = WriteIdBytes18F(failure, ids);
                m_state.StepProgress(8);
            } else {
                std::array<int, 4> ids{};
                for (size_t i = 0; i < ids.size(); ++i) ids[i] = image.Id[i];
                goOn = WriteIdWords16F(failure, ids);
                m_state.StepProgress(7);
            }
            Transport->ClearProgramMode();
            SetHighPriority(false);
        }
        DelayMs(25);
        Transport->ClearProgramMode();

        // Summary and verification.
        int programUsed = Is18F ? progCount / 2 : progCount;
        // The spans are last indexes, hence the + 1: 2047 is shown as 2048 words. A chip without
        // EEPROM shows 0 rather than span plus one.
        std::string summary = std::to_string(programUsed) + " out of " + std::to_string(Chip->ProgramSpan + 1) +
                              " program " + (Is18F ? "bytes used\n" : "words used\n") + std::to_string(dataCount) +
                              " out of " + std::to_string(Chip->EEPROMSpan > 0 ? Chip->EEPROMSpan + 1 : 0) +
                              " data bytes used";
        // Without read-back the result text stays empty, so a successful run shows no result
        // message.
        if (goOn && bCanReadBack) {
            if (!FullVerify) {
                result = "Program sent OK\n\n" + summary;
            } else {
                KtHexFile readBack(m_state);
                if (image.Is18F()) {
                    readBack.SetMap18F();
                } else {
                    readBack.SetMap16F();
                }
                // The empty case needs its own test: -1 / 2 is 0 in C++, which would make the
                // verify read word 0.
                int lastWord = hp == -1 ? -1 : hp / 2;
                ReadHexFileFromPic(readBack, *Chip, he, lastWord);
                // A verify cancelled part way compares nothing: the run ends as cancelled.
                if (!CancelRequested) {
                    bool idOK = true, eepromOK = true, programOK = true, configOK = true;
                    image.CompareImage(readBack, lastWord, Chip->UnusedMasks, Is18F, Chip->Config1Unused,
                                       Chip->Config0Unused, idOK, eepromOK, programOK, configOK, he);
                    if (idOK && eepromOK && programOK && configOK) {
                        result = "Program sent and verified OK\n\n" + summary;
                    } else {
                        // Kept apart from Failed until the messages are settled. Setting Failed
                        // here would let the code below replace this detailed text with the
                        // failure place, which is empty for a mismatch.
                        verifyMismatch = true;
                        result = "Programming failed:\n";
                        if (!configOK) result += "\nConfiguration word(s) check failed";
                        if (!programOK) result += "\nProgram memory check failed";
                        if (!eepromOK) result += "\nData memory check failed";
                        if (!idOK) result += "\nID location check failed";
                        result +=
                            "\n\n(NOTE: if the PIC is code-protected, this message will be\n"
                            "displayed even if the program has been sent correctly)";
                    }
                }
            }
        }
    }
    const double elapsed = static_cast<double>(m_runtime->TickMs() - start) / 1000.0;
    // A cancel takes precedence over a failure, so the failure place is then not reported.
    if (CancelRequested) {
        m_state.ShowMessage("Operation cancelled");
    } else if (Failed) {
        result = "Programming failed: " + failure;
    }
    // A chip that differs from the image after the full verify failed as well.
    if (verifyMismatch) Failed = true;
    SetHighPriority(false);
    if (!result.empty()) {
        // The message box depends on NoGui; standard output gets the text in both cases.
        if (!m_state.NoGui) m_state.ShowMessage(result);
        m_state.WriteStdOut(result + "\n");
    }
    m_state.StartProgress(0);
    m_state.SetStatus("That took " + vcl::FormatFloat("0.0##", elapsed) + " seconds");
    // With no working board there is no program mode to leave.
    if (boardOk) {
        Transport->ClearProgramMode();
        ShowV1Message(2, "");
    }
}
