/*
 * Shows two groups, each with an index field, a sub-index field and a write button, and sends a
 * group's texts to the drive through WriteObjectChannel. The constructor builds the controls once;
 * setTexts fills in the captions then and after a language change. The buttons and the Enter key
 * all end in write, which reports the outcome and, after a refusal, can replace the typed text.
 */
#include "OBJSET.h"

#include "DriveRefusal.h"
#include "LangText.h"
#include "ObjectChannelWrite.h"
#include "ToolWindow.h"

#include "platform/UserInterface.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <fmt/format.h>

namespace {

constexpr int kLabelIdBase = 3000; // a field's label: its edit's id + this

QString text(const char* key) {
    return QString::fromStdString(LoadLangString(key));
}

} // namespace

OBJSET::OBJSET(CSysParam& sys, QWidget* parent) : Window(parent), m_sys(sys) {
    auto* layout = new QVBoxLayout(this);
    auto group = [&](QGroupBox*& box, int indexId, int subIndexId, int buttonId) {
        // box refers to the member passed in, so this also sets m_object1 or m_object2 for
        // setTexts.
        box = new QGroupBox;
        auto* grid = new QGridLayout(box);
        // The label gets an id of its own, 1841 + 3000 = 4841 for the first index, so that
        // setTexts can fill it and write can name the field.
        grid->addWidget(AddControl(indexId + kLabelIdBase, new QLabel), 0, 0);
        grid->addWidget(AddControl(indexId, new QLineEdit(QStringLiteral("0"))), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("H")), 0, 2);
        grid->addWidget(AddControl(subIndexId + kLabelIdBase, new QLabel), 1, 0);
        grid->addWidget(AddControl(subIndexId, new QLineEdit(QStringLiteral("0"))), 1, 1);
        auto* button = AddControl(buttonId, new QPushButton);
        // Push buttons in a QDialog are auto-default and would take Enter for themselves;
        // keyPressEvent handles that key here.
        button->setAutoDefault(false);
        grid->addWidget(button, 0, 3, 2, 1);
        layout->addWidget(box);
        return button;
    };
    connect(group(m_object1, kIndex1, kSubIndex1, kWrite1), &QPushButton::clicked, this,
            [this] { OnWriteObject1(); });
    connect(group(m_object2, kIndex2, kSubIndex2, kWrite2), &QPushButton::clicked, this,
            [this] { OnWriteObject2(); });
    // Has to follow both group calls, since it uses the boxes and labels they create.
    setTexts();
}

void OBJSET::setTexts() {
    setWindowTitle(text("IDS_OBJSET_301"));
    m_object1->setTitle(text("IDS_OBJSET_302"));
    m_object2->setTitle(text("IDS_OBJSET_303"));
    for (int id : {kIndex1, kIndex2})
        SetDlgItemText(id + kLabelIdBase, LoadLangString("IDS_OBJSET_304"));
    for (int id : {kSubIndex1, kSubIndex2})
        SetDlgItemText(id + kLabelIdBase, LoadLangString("IDS_OBJSET_305"));
    for (int id : {kWrite1, kWrite2})
        SetDlgItemText(id, LoadLangString("IDS_OBJSET_306"));
}

void OBJSET::changeEvent(QEvent* event) {
    Window::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setTexts();
}

void OBJSET::Create() {
    move(420, 220);
    show();
}

void OBJSET::write(int object, int indexId, int subIndexId) {
    const ObjectWriteResult result =
        WriteObjectChannel(m_sys, object, GetDlgItemText(indexId), GetDlgItemText(subIndexId));
    const bool index = result.outcome == ObjectWriteOutcome::IndexFailed;
    // Only an index or sub-index write that the drive itself refused goes on; success, bad input
    // and other link errors get the plain message.
    if ((!index && result.outcome != ObjectWriteOutcome::SubIndexFailed) || !isDriveRefusal(result.error)) {
        ShowObjectWriteResult(result, this);
        return;
    }
    // A value the drive refused: the field shows what the drive holds (an index in hexadecimal,
    // as it is typed), and the box names the field.
    const int id = index ? indexId : subIndexId;
    // Read before the field is overwritten, so the message can still quote the refused text.
    const std::string typed = GetDlgItemText(id);
    std::string held;
    // If the read-back failed, held stays empty and the field keeps what was typed.
    if (result.heldRead) {
        held = index ? fmt::format("{:04X}", result.held & 0xFFFF) : std::to_string(result.held & 0xFFFF);
        SetDlgItemText(id, held);
    }
    platform::messageBox(refusedValueText(fieldName(*this, id, id + kLabelIdBase), typed, result.error, held),
                         {}, platform::MsgButtons::Ok, platform::MsgIcon::Warning, this);
}

void OBJSET::OnWriteObject1() {
    write(0, kIndex1, kSubIndex1);
}

void OBJSET::OnWriteObject2() {
    write(1, kIndex2, kSubIndex2);
}

void OBJSET::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The second object is written even when the first one failed, and each write reports for
        // itself.
        OnWriteObject1();
        OnWriteObject2();
        event->accept();
        return;
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        Window::keyPressEvent(event);
    }
}

void OBJSET::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from closing the window; it is only hidden.
    event->ignore();
    OnCancel();
}
