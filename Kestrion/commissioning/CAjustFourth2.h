#pragma once

#include "WizardStandInPage.h"

// The wizard's page of template 372, until it is built.
KESTRION_WIZARD_STAND_IN(CAjustFourth2, 372, 0);
