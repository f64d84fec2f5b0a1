#pragma once

#include "StandIn.h"

// Stands in for the view of the object dictionary page until it is built; records the main frame's calls.
class CParaObjView : public StandInView {
public:
    CParaObjView() : StandInView("CParaObjView") {}

    void FillGroupTree() { record("FillGroupTree"); }
};
