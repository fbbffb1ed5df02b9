#include "controls/quadenc/ui/QuadEncPropertyPage.h"

// The page's window class made here, in the library's pages.
template class NoSettingsPropertyPageOf<quadenc::kVersionMajor, quadenc::kVersionMinor, quadenc::kVersionRevision>;
