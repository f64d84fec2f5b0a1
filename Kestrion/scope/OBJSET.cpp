#include "OBJSET.h"

#include "ObjectChannelWrite.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

OBJSET::OBJSET(CSysParam& sys, QWidget* parent) : Window(parent), m_sys(sys) {
    setWindowTitle(QString::fromUtf8("对象字典设置"));
    auto* layout = new QVBoxLayout(this);
    auto group = [&](const char* title, int indexId, int subIndexId, int buttonId) {
        auto* box = new QGroupBox(QString::fromUtf8(title));
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QString::fromUtf8("索引:")), 0, 0);
        grid->addWidget(AddControl(indexId, new QLineEdit(QStringLiteral("0"))), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("H")), 0, 2);
        grid->addWidget(new QLabel(QString::fromUtf8("子索引:")), 1, 0);
        grid->addWidget(AddControl(subIndexId, new QLineEdit(QStringLiteral("0"))), 1, 1);
        auto* button = AddControl(buttonId, new QPushButton(QString::fromUtf8("写入")));
        button->setAutoDefault(false);
        grid->addWidget(button, 0, 3, 2, 1);
        layout->addWidget(box);
        return button;
    };
    connect(group("对象字典1:", kIndex1, kSubIndex1, kWrite1), &QPushButton::clicked, this,
            [this] { OnWriteObject1(); });
    connect(group("对象字典2:", kIndex2, kSubIndex2, kWrite2), &QPushButton::clicked, this,
            [this] { OnWriteObject2(); });
}

void OBJSET::Create() {
    move(420, 220);
    show();
}

void OBJSET::write(int object, int indexId, int subIndexId) {
    ShowObjectWriteResult(
        WriteObjectChannel(m_sys, object, GetDlgItemText(indexId), GetDlgItemText(subIndexId)), this);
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
    event->ignore();
    OnCancel();
}
