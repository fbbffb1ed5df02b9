#pragma once
// Properties, the TCP_IP control's only page: the network page.
#include "controls/framework/network/ui/EthernetPropertiesPage.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/tcp_ip/TCP_IPTexts.h"

class TcpIpPropertiesPage final : public EthernetPropertiesPage {
public:
    explicit TcpIpPropertiesPage(wxWindow* parent)
        : EthernetPropertiesPage(
              parent, false,
              pagekit::VersionText(tcp_ip::kVersionMajor, tcp_ip::kVersionMinor, tcp_ip::kVersionRevision)) {}
};
