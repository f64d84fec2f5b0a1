#pragma once

#include "WizardStandInPage.h"

// The wizard's page of template 370, until it is built.
KESTRION_WIZARD_STAND_IN(CAjustMode, 370, 0);
