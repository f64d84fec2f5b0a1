#pragma once

#include "WizardStandInPage.h"

// The wizard's page of template 352, until it is built.
KESTRION_WIZARD_STAND_IN(CAjustFivth, 352, 0);
