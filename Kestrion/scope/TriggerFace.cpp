/*
 * Builds the trigger part of a dialog and registers each widget it makes with the host under its
 * id. One lambda makes labels and another makes a whole source group, so groups A and B differ
 * just in ids and titles. The order of the calls sets the order on screen: A, B, then the common
 * row. The lists are created without entries and the range and scale labels without text; filling
 * them is left to other code.
 */
#include "TriggerFace.h"

#include "ScopeCatalogue.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

// After QAbstractItemView: the tip list keeps a pointer to one.
#include "CTipComboBox.h"

namespace trigger_face {

void build(platform::ui::ControlHost& host, QBoxLayout* layout, const Groups& groups) {
    auto label = [&host](int id, const char* text) {
        return host.AddControl(id, new QLabel(QString::fromUtf8(text)));
    };
    auto source = [&](int groupId, const char* title, int objectLabel, int object, int conditionLabel,
                      int condition, int levelLabel, int level, int range, int scale) {
        auto* box = host.AddControl(groupId, new QGroupBox(QString::fromUtf8(title)));
        auto* grid = new QGridLayout(box);
        grid->addWidget(label(objectLabel, "触发对象:"), 0, 0);
        auto* objects = host.AddControl(object, new CTipComboBox);
        objects->setMinimumWidth(220);
        objects->SetItemHeight(kListItemHeight);
        grid->addWidget(objects, 0, 1);
        grid->addWidget(label(conditionLabel, "触发条件:"), 0, 2);
        grid->addWidget(host.AddControl(condition, new QComboBox), 0, 3);
        grid->addWidget(label(levelLabel, "触发电平:"), 1, 0);
        grid->addWidget(host.AddControl(level, new QLineEdit(QStringLiteral("0"))), 1, 1);
        // Range and scale each span columns 2 and 3, under the condition label and its list, so a
        // long text does not widen the label column alone.
        grid->addWidget(host.AddControl(range, new QLabel), 1, 2, 1, 2);
        grid->addWidget(host.AddControl(scale, new QLabel), 2, 2, 1, 2);
        grid->setColumnStretch(3, 1);
        layout->addWidget(box);
    };
    source(groups.idA, groups.titleA, kObjectLabelA, kObjectA, kConditionLabelA, kConditionA, kLevelLabelA,
           kLevelA, kRangeA, kScaleA);
    source(groups.idB, groups.titleB, kObjectLabelB, kObjectB, kConditionLabelB, kConditionB, kLevelLabelB,
           kLevelB, kRangeB, kScaleB);
    // Created without a parent; addLayout below hands it to layout, which then owns it.
    auto* common = new QGridLayout;
    common->addWidget(label(kCombinationLabel, "触发条件选择"), 0, 0);
    common->addWidget(host.AddControl(kCombination, new QComboBox), 0, 1);
    common->addWidget(label(kPercentLabel, "预触发设定(%)"), 0, 2);
    common->addWidget(host.AddControl(kPercent, new QLineEdit(QStringLiteral("0"))), 0, 3);
    common->setColumnStretch(1, 1);
    layout->addLayout(common);
}

} // namespace trigger_face
