#pragma once
// The image element's interface lives with the control framework, which the controls that
// show their pictures through it stand on.
#include "controls/framework/AlphaImage.h"
