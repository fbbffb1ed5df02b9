#pragma once
// Internet_Properties, the WebServer control's first page: the network page with the number
// of web pages.
#include "controls/framework/network/ui/EthernetPropertiesPage.h"

class WebServerPropertiesPage final : public EthernetPropertiesPage {
public:
    explicit WebServerPropertiesPage(wxWindow* parent);
};
