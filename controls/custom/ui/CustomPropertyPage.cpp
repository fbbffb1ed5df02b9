/*
 * Passes the plug-in's version constants and two page-specific numbers to CustomComponentPage,
 * which supplies all behaviour.
 */
#include "controls/custom/ui/CustomPropertyPage.h"

#include "controls/custom/CustomTexts.h"

CustomPropertyPage::CustomPropertyPage(wxWindow* parent)
    : CustomComponentPage(parent,
                          {custom::kVersionMajor, custom::kVersionMinor, custom::kVersionRevision, 3870, 2295}) {}
