#pragma once

#include "WizardStandInPage.h"

// The wizard's page of template 350, until it is built.
KESTRION_WIZARD_STAND_IN(CAjustFourth, 350, 0);
