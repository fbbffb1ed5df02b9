#pragma once
// Internet_Properties, the WebServer control's first page: the network page with the number
// of web pages.
#include "controls/framework/network/ui/EthernetPropertiesPage.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/webserver/WebServerTexts.h"

class WebServerPropertiesPage final : public EthernetPropertiesPage {
public:
    explicit WebServerPropertiesPage(wxWindow* parent)
        : EthernetPropertiesPage(
              parent, true,
              pagekit::VersionText(webserver::kVersionMajor, webserver::kVersionMinor, webserver::kVersionRevision)) {}
};
