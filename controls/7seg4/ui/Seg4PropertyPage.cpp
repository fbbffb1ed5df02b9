/*
 * Hands the shared segment page the quad display's plug-in file, string table, name, version text
 * and layout measures, and adds no windows or handlers of its own.
 */
#include "controls/7seg4/ui/Seg4PropertyPage.h"

#include "controls/7seg4/7seg4Texts.h"
#include "platform/sys/Sys.h"

Seg4PropertyPage::Seg4PropertyPage(wxWindow* parent)
    : SegmentPage(parent,
                  {plat::ProgramPath(L"QV5_AVR_7seg4.so"), sevenseg4::StringTable, 61, L"LED7SEG4",
                   L"v" + std::to_wstring(sevenseg4::kVersionMajor) + L"." + std::to_wstring(sevenseg4::kVersionMinor) +
                       L"." + std::to_wstring(sevenseg4::kVersionRevision),
                   1815, wxPoint(2280, 1080), wxSize(2265, 285)}) {}
