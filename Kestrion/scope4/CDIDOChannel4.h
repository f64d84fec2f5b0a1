#pragma once

#include "CDIDOChannel.h"

// One digital trace of the four-channel scope: the six-channel scope's record, whose
// four-channel names (Assign, Clear, GetTracedBitCount, GetColor) it carries as well.
using CDIDOChannel4 = CDIDOChannel;
