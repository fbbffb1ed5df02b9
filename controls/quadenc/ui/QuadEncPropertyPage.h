#pragma once
// Property, the QuadEnc control's page: the page without settings at this library's version.
#include "controls/framework/ui/NoSettingsPropertyPage.h"
#include "controls/quadenc/QuadEncTexts.h"

using QuadEncPropertyPage =
    NoSettingsPropertyPageOf<quadenc::kVersionMajor, quadenc::kVersionMinor, quadenc::kVersionRevision>;
