#pragma once
// Properties, the TCP_IP control's only page: the network page.
#include "controls/framework/network/ui/EthernetPropertiesPage.h"

class TcpIpPropertiesPage final : public EthernetPropertiesPage {
public:
    explicit TcpIpPropertiesPage(wxWindow* parent);
};
