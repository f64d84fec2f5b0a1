/*
 * Shows the firmware upgrade state held by DfuUpgradeLogic and passes clicks, device changes and
 * timer ticks on to it. Each handler calls the logic first and updateControls afterwards, which
 * copies the logic's Screen() into the widgets, so a lasting change belongs in the logic and not
 * in a widget. OnInitDialog subscribes to device notifications and starts the poll timer; OnCancel
 * stops the timer but keeps the subscription, which ends with the window. Notifications come in on
 * the driver's thread and are posted to the window's thread before they reach the logic.
 */
#include "CDlgUpdata.h"

#include "CTextProgressCtrl.h"
#include "LangText.h"
#include "UsbDeviceApi.h"
#include "platform/ui/ColorRef.h"

#include <algorithm>

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using platform::ui::makeColorRef;

namespace {

// Bar, back, text over the bar, text over the back.
struct BarColours {
    // coloursOf fills these by position, so their order must not change alone.
    platform::ui::COLORREF bar, back, barText, backText;
};

// Ready and FileLoaded give bar and back the same colour, so the whole strip looks uniform
// whatever the position. Running's colours stand after the switch and also serve a value outside
// the enumeration.
BarColours coloursOf(UpgradeBarLook look) {
    const auto paper = makeColorRef(255, 255, 250);
    const auto teal = makeColorRef(0, 128, 128);
    switch (look) {
    case UpgradeBarLook::Message:
        return {makeColorRef(255, 0, 0), paper, paper, makeColorRef(255, 0, 0)};
    case UpgradeBarLook::Ready:
        return {paper, paper, teal, teal};
    case UpgradeBarLook::FileLoaded:
        return {teal, teal, paper, paper};
    case UpgradeBarLook::Running:
        break;
    }
    return {makeColorRef(0, 128, 0), paper, paper, makeColorRef(0, 128, 0)};
}

constexpr int kBarHeight = 28;
constexpr int kBarTextMargin = 16;
constexpr int kBarLineChars = 64; // a longer message goes on more lines

QString text(const char* key) {
    return QString::fromStdString(LoadLangString(key));
}

} // namespace

CDlgUpdata::CDlgUpdata() {
    // The face the window was drawn for; fontconfig falls back to the installed CJK font.
    QFont face(QStringLiteral("微软雅黑"));
    face.setPointSize(12);
    setFont(face);

    auto* grid = new QGridLayout;
    // A window widened for a long message gives the room to the list and the file name.
    grid->setColumnStretch(1, 1);
    m_devicesLabel = new QLabel;
    grid->addWidget(m_devicesLabel, 0, 0);
    m_devices = AddControl(IDC_DEVICES, new QComboBox);
    // The width comes from the 24 characters set below, not from the longest description, so a
    // long device name does not widen the window.
    m_devices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_devices->setMinimumContentsLength(24);
    grid->addWidget(m_devices, 0, 1);
    m_fileLabel = new QLabel;
    grid->addWidget(m_fileLabel, 1, 0);
    m_fileName = AddControl(IDC_FILE_NAME, new QLabel);
    grid->addWidget(m_fileName, 1, 1);

    auto* buttons = new QHBoxLayout;
    m_selectFile = AddControl(IDC_SELECT_FILE, new QPushButton);
    m_upgrade = AddControl(IDC_UPGRADE, new QPushButton);
    m_upgrade->setEnabled(false);
    // Qt makes buttons in a dialog auto-default, and Enter could then press one, even the upgrade
    // button.
    m_selectFile->setAutoDefault(false);
    m_upgrade->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(m_selectFile);
    buttons->addSpacing(24);
    buttons->addWidget(m_upgrade);
    buttons->addStretch();
    // Given its parent here because no layout takes it over.
    m_paths = AddControl(IDC_DEVICE_PATHS, new QListWidget(this));
    m_paths->hide(); // holds the device paths, never shown

    m_progress = AddControl(IDC_PROGRESS, new CTextProgressCtrl);
    m_progress->SetWordWrap(true);
    m_progress->setMinimumHeight(kBarHeight);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    layout->addSpacing(12);
    layout->addWidget(m_progress);

    connect(m_selectFile, &QPushButton::clicked, this, [this] { OnSelectFile(); });
    connect(m_upgrade, &QPushButton::clicked, this, [this] { OnUpgrade(); });
    // activated fires only on the user's choice, so the index that updateControls sets does not
    // come back as a selection.
    connect(m_devices, &QComboBox::activated, this, [this](int index) { OnSelChangeDevice(index); });
    // Both calls use the controls made above and must stay after them.
    Retranslate();
    updateControls();
}

void CDlgUpdata::Retranslate() {
    setWindowTitle(text("IDS_DlgUpdata_5"));
    m_devicesLabel->setText(text("IDS_DlgUpdata_1"));
    m_fileLabel->setText(text("IDS_DlgUpdata_2"));
    m_selectFile->setText(text("IDS_DlgUpdata_3"));
    m_upgrade->setText(text("IDS_DlgUpdata_4"));
}

// A change already posted may still be waiting; its QPointer is null by then and it does nothing.
CDlgUpdata::~CDlgUpdata() {
    if (m_hotplugId)
        UsbRemoveHotplugListener(m_hotplugId);
}

void CDlgUpdata::Create(QWidget* owner) {
    // Without the Qt::Dialog flag, setParent would embed the window in its owner as a plain child
    // widget.
    if (owner)
        setParent(owner, Qt::Dialog);
    setModal(false);
    OnInitDialog();
}

void CDlgUpdata::OnInitDialog() {
    // Runs again each time the window is opened, so a second listener must not be added. The timer
    // below, stopped by OnCancel, is started anew each time.
    if (!m_hotplugId) {
        // The driver reports on its own thread; the change is handled on this window's thread.
        QPointer<CDlgUpdata> self(this);
        UsbAddHotplugListener(
            [self](const UsbHotplugEvent& event) {
                if (!self)
                    return;
                // Copied by value, because the posted call runs later, when the event may be gone.
                const bool arrived = event.arrived;
                const std::string path = event.entry.path;
                platform::ui::postToThreadOf(self, [self, arrived, path] {
                    if (self)
                        self->OnDeviceChange(arrived, path);
                });
            },
            &m_hotplugId);
    }
    m_logic.InitDialog();
    m_progress->SetRange(0, 100);
    SetTimer(kTimerPoll, kPollMs);
    // Must precede the focus test below, which reads the enabled state set here.
    updateControls();
    // The window starts where the user does, on the firmware choice; a label would hold a focus
    // nobody sees.
    if (m_selectFile->isEnabled())
        m_selectFile->setFocus(Qt::OtherFocusReason);
}

void CDlgUpdata::OnSelectFile() {
    m_logic.OnSelectFile();
    updateControls();
}

void CDlgUpdata::OnUpgrade() {
    m_logic.OnUpgrade();
    updateControls();
}

void CDlgUpdata::OnDeviceChange(bool arrived, const std::string& path) {
    m_logic.OnDeviceChange(arrived, path);
    updateControls();
}

void CDlgUpdata::OnSelChangeDevice(int index) {
    m_logic.SelectDevice(index);
    updateControls();
}

void CDlgUpdata::OnTimer(int id) {
    if (id != kTimerPoll)
        return;
    m_logic.OnTimer();
    updateControls();
}

void CDlgUpdata::OnCancel() {
    // When the logic refuses, the window stays open and the timer keeps following the operation.
    if (!m_logic.OnCancel()) {
        updateControls();
        return;
    }
    KillTimer(kTimerPoll);
    updateControls();
    // Names the base class on purpose: the virtual reject() leads back into OnCancel and would
    // recurse without end.
    QDialog::reject();
}

// Qt calls this for Escape and the close box too, so each way of closing asks the logic first.
void CDlgUpdata::reject() {
    OnCancel();
}

void CDlgUpdata::updateControls() {
    const UpgradeScreen& s = m_logic.Screen();
    QStringList descriptions;
    for (const auto& d : s.descriptions)
        descriptions << QString::fromStdString(d);
    QStringList current;
    for (int i = 0; i < m_devices->count(); ++i)
        current << m_devices->itemText(i);
    // Refilled only when the descriptions differ. This runs on each 300 ms tick, and a refill
    // every time would disturb a list the user has open.
    if (current != descriptions) {
        const QSignalBlocker block(m_devices);
        m_devices->clear();
        m_devices->addItems(descriptions);
        m_paths->clear();
        for (const auto& p : s.paths)
            m_paths->addItem(QString::fromStdString(p));
    }
    // Filling an empty combo box makes Qt select item 0, so the logic's choice is applied after
    // the refill; -1 shows no selection.
    if (m_devices->currentIndex() != s.selection) {
        const QSignalBlocker block(m_devices);
        m_devices->setCurrentIndex(s.selection);
    }
    m_devices->setEnabled(s.comboEnabled);
    m_selectFile->setEnabled(s.selectFileEnabled);
    m_upgrade->setEnabled(s.startEnabled);
    m_fileName->setText(QString::fromStdString(s.fileName));

    const BarColours c = coloursOf(s.look);
    m_progress->SetBarColor(c.bar);
    m_progress->SetBackColor(c.back);
    m_progress->SetBarTextColor(c.barText);
    m_progress->SetBackTextColor(c.backText);
    const QString barText = QString::fromStdString(s.barText);
    // A long message is read whole: the bar widens up to a bound, then breaks it into lines.
    const QFontMetrics metrics = m_progress->fontMetrics();
    // With an average character width of 8 the bound is 512 pixels: a text 300 wide keeps 300, one
    // 900 wide is measured at 512.
    const int lineWidth =
        std::min(metrics.horizontalAdvance(barText), metrics.averageCharWidth() * kBarLineChars);
    // The zero height is no limit; boundingRect returns the height the text needs.
    const QRect lines =
        metrics.boundingRect(QRect(0, 0, lineWidth, 0), CTextProgressCtrl::kWrappedText, barText);
    // A text 20 high gives 20 + 16 = 36; one 10 high gives 26 and is raised to 28.
    m_progress->setMinimumSize(lines.width() + 2 * kBarTextMargin,
                               std::max(kBarHeight, lines.height() + kBarTextMargin));
    m_progress->SetWindowText(barText);
    m_progress->SetShowText(s.showText);
    m_progress->SetPos(s.position);
    m_progress->update();
}
