#pragma once

#include "WizardStandInPage.h"

// The wizard's page of template 346, until it is built.
KESTRION_WIZARD_STAND_IN(CAjustSecond, 346, 2);
