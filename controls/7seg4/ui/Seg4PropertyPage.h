#pragma once
// ppg7seg4, the quad seven-segment display's property page: colour and size with a one-digit
// preview.
#include "controls/framework/segments/ui/SegmentPage.h"

class Seg4PropertyPage : public segments::SegmentPage {
public:
    explicit Seg4PropertyPage(wxWindow* parent);
};
