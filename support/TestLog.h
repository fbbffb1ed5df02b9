#pragma once
// The automated test engine's batch-mode state and its time-stamped log.
//
// A log line is the local time as "%d-%m-%y[%H:%M:%S] ", the level character, a blank, the
// text and a line feed. While a log file is open the line goes into it (carriage returns
// removed; the file is a text-mode file); otherwise it is kept in the unwritten log text
// until a log file is opened.
#include <ctime>
#include <string>
#include <string_view>

#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

namespace KT_ATE {

// True while a test script is loaded (batch mode): message boxes are logged, not shown.
bool IsRunning();
// Set by the test engine when a script is loaded and cleared when it is freed.
void SetRunning(bool running);

// Appends one line to the test log. Level ":" is a status line, ">" print output.
void Log(std::wstring_view text, wchar_t level);

// Closes an open log file, creates the new one, writes the unwritten log text into it and
// empties that text. False when the file cannot be created: lines keep collecting then.
bool OpenLogFile(const std::wstring& path);
// Clears the log file name and closes the file; false when the file's last lines could not
// be written.
bool CloseLogFile();
// Pushes what was logged to the open file out to disk; false when that fails.
bool FlushLogFile();
// The name of the open log file; empty while none is open.
const std::wstring& GetLogFileName();

// The clock of the time stamps (null: the system's); tests give a fixed one.
using LogClock = std::time_t (*)();
void SetLogClock(LogClock clock);

// Lines logged while no log file was open.
const std::wstring& GetUnwrittenLog();
void ClearUnwrittenLog();

}  // namespace KT_ATE

QV_SUPPORT_API_END
