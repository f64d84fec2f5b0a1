#pragma once

#include "platform/ui/Window.h"

class QBoxLayout;

// The controls every trigger dialog shows: a group per trigger source (object, condition, level,
// and the level's range and scale texts), then the combination of the two and the pre-trigger
// share. The ids are the same in every template.
namespace trigger_face {

constexpr int kObjectA = 1036, kConditionA = 1037, kLevelA = 1038, kRangeA = 1039, kScaleA = 1283;
constexpr int kObjectB = 1040, kConditionB = 1041, kLevelB = 1042, kRangeB = 1043, kScaleB = 1284;
constexpr int kCombination = 1045, kPercent = 1044;
// Labels, registered so that the language can name them.
constexpr int kObjectLabelA = 30004, kConditionLabelA = 30005, kLevelLabelA = 30006;
constexpr int kObjectLabelB = 30007, kConditionLabelB = 30008, kLevelLabelB = 30009;
constexpr int kCombinationLabel = 30010, kPercentLabel = 30011;

// The two source groups (their ids and built-in titles) and the common row, added to layout.
struct Groups {
    int idA, idB;
    const char* titleA;
    const char* titleB;
};
void build(platform::ui::ControlHost& host, QBoxLayout* layout, const Groups& groups);

} // namespace trigger_face
