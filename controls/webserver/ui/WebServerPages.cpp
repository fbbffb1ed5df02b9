// The pages of the plug-in's module definition, in its order.
#include "controls/framework/ui/PageModule.h"
#include "controls/framework/web/ui/WebPage.h"
#include "controls/webserver/ui/WebServerPropertiesPage.h"

QV_CONTROL_PAGES(WebServerPropertiesPage, WebPage1, WebPage2, WebPage3, WebPage4)
