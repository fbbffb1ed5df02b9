// The pages of the plug-in's module definition, in its order.
#include "controls/framework/ui/PageModule.h"
#include "controls/speech/ui/SpeechPropertyPage.h"

QV_CONTROL_PAGES(SpeechPropertyPage)
