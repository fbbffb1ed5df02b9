// The page of the plug-in's module definition.
#include "controls/framework/ui/PageModule.h"
#include "controls/tcp_ip/ui/TcpIpPropertiesPage.h"

QV_CONTROL_PAGES(TcpIpPropertiesPage)
