/*
 * Builds the shared Ethernet page with its flag true, for the page count, and the WebServer
 * version text.
 */
#include "controls/webserver/ui/WebServerPropertiesPage.h"

#include "controls/framework/ui/PageKit.h"
#include "controls/webserver/WebServerTexts.h"

WebServerPropertiesPage::WebServerPropertiesPage(wxWindow* parent)
    : EthernetPropertiesPage(
          parent, true,
          pagekit::VersionText(webserver::kVersionMajor, webserver::kVersionMinor, webserver::kVersionRevision)) {}
