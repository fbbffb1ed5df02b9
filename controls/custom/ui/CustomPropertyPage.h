#pragma once
// Property, the page of QV5_AVR_Custom: the custom component's page in this library's form.
#include "controls/framework/custom/ui/CustomComponentPage.h"

class CustomPropertyPage : public CustomComponentPage {
public:
    explicit CustomPropertyPage(wxWindow* parent);
};
