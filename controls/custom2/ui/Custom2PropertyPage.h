#pragma once
// Property, the page of QV5_AVR_Custom2: the custom component's page in this library's form.
#include "controls/framework/custom/ui/CustomComponentPage.h"

class Custom2PropertyPage : public CustomComponentPage {
public:
    explicit Custom2PropertyPage(wxWindow* parent);
};
