#include "programmer/forms/QLPState.h"

QLPState::QLPState(std::string programFolder) : m_folder(std::move(programFolder)) {
    if (!m_folder.empty() && m_folder.back() != '/') m_folder += '/';
    ConfigWords.fill(0xFFFF);
}

void QLPState::SetStatus(const std::string& text) {
    m_status = text;
    if (m_sink) m_sink->ShowStatus(text);
    WriteStdOut(text + "\n");
}

void QLPState::WriteStdOut(const std::string& text) {
    if (!m_stdout) return;
    for (char c : text) std::fputc(static_cast<unsigned char>(c), m_stdout);
    std::fflush(m_stdout);
}

void QLPState::StartProgress(int n) {
    m_progressMax = n < 0 ? 0 : n;
    m_progressPos = 0;
    if (m_sink) m_sink->ShowProgress(m_progressMax, m_progressPos);
}

void QLPState::StepProgress(int n) {
    // A progress bar stays within its range.
    long long pos = static_cast<long long>(m_progressPos) + n;
    m_progressPos = static_cast<int>(pos < 0 ? 0 : (pos > m_progressMax ? m_progressMax : pos));
    if (m_sink) m_sink->ShowProgress(m_progressMax, m_progressPos);
}

void QLPState::EnableControls() {
    Busy = false;
    if (m_sink) m_sink->SetControlsEnabled(true);
}

void QLPState::DisableControls() {
    Busy = true;
    if (m_sink) m_sink->SetControlsEnabled(false);
}

void QLPState::ShowMessage(const std::string& text) {
    if (m_host) {
        m_host->ShowMessage(text);
    } else {
        m_log.AddDebugLine(text, true);
    }
}

bool QLPState::AskYesNo(const std::string& question) {
    if (m_host) return m_host->AskYesNo(question);
    m_log.AddDebugLine(question, true);
    return false;
}

std::optional<std::string> QLPState::InputBox(const std::string& caption, const std::string& prompt,
                                              const std::string& defaultText) {
    if (m_host) return m_host->InputBox(caption, prompt, defaultText);
    m_log.AddDebugLine(prompt, true);
    return std::nullopt;
}
