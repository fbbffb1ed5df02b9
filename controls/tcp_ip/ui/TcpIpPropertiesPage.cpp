/*
 * Builds the shared Ethernet properties page with its flag argument false and the control's
 * version as text.
 */
#include "controls/tcp_ip/ui/TcpIpPropertiesPage.h"

#include "controls/framework/ui/PageKit.h"
#include "controls/tcp_ip/TCP_IPTexts.h"

TcpIpPropertiesPage::TcpIpPropertiesPage(wxWindow* parent)
    : EthernetPropertiesPage(
          parent, false, pagekit::VersionText(tcp_ip::kVersionMajor, tcp_ip::kVersionMinor, tcp_ip::kVersionRevision)) {
}
