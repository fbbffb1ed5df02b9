/*
 * Adds no behaviour to CustomComponentPage, so a change to that base also reaches the Custom
 * plug-in's page.
 */
#include "controls/custom2/ui/Custom2PropertyPage.h"

#include "controls/custom2/Custom2Texts.h"

Custom2PropertyPage::Custom2PropertyPage(wxWindow* parent)
    : CustomComponentPage(parent,
                          {custom2::kVersionMajor, custom2::kVersionMinor, custom2::kVersionRevision, 3855, 2055}) {}
