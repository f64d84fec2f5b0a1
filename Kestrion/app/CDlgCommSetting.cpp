/*
 * Lets the user pick the link settings by hand and tries them at once. The constructor builds four
 * lists and ends in OnInitDialog, which fills them and selects what CSysParam holds. OnOpenPort
 * runs the other way: it copies the chosen texts into CSysParam, reopens the shared port and has
 * the drive identified. Only a successful identification closes the dialog as accepted; either
 * failure leaves it open for another try.
 */
#include "CDlgCommSetting.h"

#include "CSysParam.h"
#include "LangText.h"
#include "LinkCommands.h"
#include "TranslateWindow.h"

#include "platform/ui/WindowText.h"

#include "platform/UserInterface.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

namespace {

// These texts are also the stored values: OnOpenPort saves the selected one unchanged in
// m_strProtocol and OnInitDialog looks it up again, so a respelled entry would no longer match a
// saved setting.
constexpr const char* kFormats[] = {"8-N-2", "8-E-1", "8-O-1", "8-N-1"};
// The highest individual Modbus station address. The list starts at 1 because 0 is the broadcast
// address, which no drive answers.
constexpr int kStations = 247;

// Selects the entry that is text, else the first one that begins with it. An exact match comes
// first so that COM1 is not taken for a COM10 listed before it. False when none fits; the list
// then shows no selection.
bool selectEntry(QComboBox* list, const QString& text) {
    int index = list->findText(text, Qt::MatchExactly);
    if (index < 0)
        index = list->findText(text, Qt::MatchStartsWith);
    list->setCurrentIndex(index);
    return index >= 0;
}

// Gives 0 for text without leading digits, including empty text, so a missing choice becomes 0
// rather than an error.
int toInt(const std::string& text) {
    return std::atoi(text.c_str());
}

} // namespace

// listPorts must hold a callable: OnInitDialog runs it before the constructor returns, and an
// empty std::function would throw.
CDlgCommSetting::CDlgCommSetting(CSysParam& sys, QWidget* parent, PortLister listPorts)
    : Window(parent), m_sys(sys), m_listPorts(std::move(listPorts)) {
    setWindowTitle("串口设置");

    auto* portLabel = AddControl(IDC_PORT_LABEL, new QLabel("通信端口:  "));
    auto* baudLabel = AddControl(IDC_BAUD_LABEL, new QLabel("波 特 率:  "));
    auto* stationLabel = AddControl(IDC_STATION_LABEL, new QLabel("站    号:"));
    auto* formatLabel = AddControl(IDC_FORMAT_LABEL, new QLabel("通信协议:"));
    m_port = AddControl(IDC_PORT, new QComboBox);
    m_baud = AddControl(IDC_BAUD, new QComboBox);
    m_station = AddControl(IDC_STATION, new QComboBox);
    m_format = AddControl(IDC_FORMAT, new QComboBox);
    auto* open = AddControl(IDC_OPEN, new QPushButton("打开串口"));
    auto* back = AddControl(IDC_BACK, new QPushButton("返回"));
    open->setDefault(true);
    connect(open, &QPushButton::clicked, this, &CDlgCommSetting::OnOpenPort);
    connect(back, &QPushButton::clicked, this, &CDlgCommSetting::reject);

    auto* grid = new QGridLayout;
    // The order here is the order of the rows on screen; the loop's count of 4 has to follow when
    // a row is added or removed.
    const std::pair<QLabel*, QComboBox*> rows[] = {
        {portLabel, m_port}, {baudLabel, m_baud}, {stationLabel, m_station}, {formatLabel, m_format}};
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(rows[row].first, row, 0);
        grid->addWidget(rows[row].second, row, 1);
        rows[row].first->setBuddy(rows[row].second);
    }
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(open);
    buttons->addWidget(back);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Comes last because it fills and translates the controls created above.
    OnInitDialog();
}

void CDlgCommSetting::OnInitDialog() {
    FillPortList();
    for (int baud : CSysParam::kBauds)
        m_baud->addItem(QString::number(baud));
    for (int station = 1; station <= kStations; ++station)
        m_station->addItem(QString::number(station));
    for (const char* format : kFormats)
        m_format->addItem(format);

    // A stored port that is no longer listed falls back to the first one; with no ports at all the
    // index is -1. Baud and format below have no such fallback and may stay unselected.
    if (!selectEntry(m_port, QString("COM%1").arg(m_sys.m_nComNum.load())))
        m_port->setCurrentIndex(m_port->count() > 0 ? 0 : -1);
    selectEntry(m_baud, QString::number(m_sys.m_nBaud));
    // Entries start at station 1, so station 1 is index 0 and station 247 is index 246.
    m_station->setCurrentIndex(m_sys.m_nStation - 1); // out of range: no selection
    selectEntry(m_format, QString::fromStdString(m_sys.m_strProtocol));

    // Translation goes first so that the title is fitted in its final wording.
    TranslateDialog(this, IDD);
    platform::ui::fitTitle(this);
}

void CDlgCommSetting::FillPortList() {
    // Without this a second call would list every port twice.
    m_port->clear();
    for (const platform::SerialPortInfo& info : m_listPorts()) {
        const std::string& name = info.friendlyName;
        const size_t open = name.find("(COM");
        if (open == std::string::npos)
            continue;
        // Searched from the opening bracket on, so that a bracket pair earlier in the description
        // does not count.
        const size_t close = name.find(')', open);
        if (close == std::string::npos)
            continue;
        // For "USB (A) (COM12)" open is 8 and close is 14, so the 5 characters from position 9 are
        // taken: "COM12".
        m_port->addItem(QString::fromStdString(name.substr(open + 1, close - open - 1)));
    }
}

void CDlgCommSetting::OnOpenPort() {
    // The choice is kept even when the port or the drive fails below.
    const std::string port = GetDlgItemText(IDC_PORT);
    const std::string format = GetDlgItemText(IDC_FORMAT);
    // Drops the three letters of "COM12" and keeps 12. Text of three characters or fewer, as when
    // no port is listed, gives 0.
    m_sys.m_nComNum = port.size() > 3 ? toInt(port.substr(3)) : 0;
    m_sys.m_nBaud = toInt(GetDlgItemText(IDC_BAUD));
    // The cast loses nothing, as the largest station offered, 247, fits in an unsigned char.
    m_sys.m_nStation = static_cast<unsigned char>(toInt(GetDlgItemText(IDC_STATION)));
    m_sys.m_strProtocol = format;

    // The shared port may still be open with the earlier settings. ReopenPort takes no arguments,
    // so the new ones have to be in m_sys by now.
    m_sys.ClosePort();
    if (!m_sys.ReopenPort()) {
        // A port already in use gets its own message; every other failure to open shares the
        // second one.
        const char* key = m_sys.m_Port.GetLastErrorCode() == CSeriesPort::kOpenInUse
                              ? "IDS_DlgCommSetting_301"
                              : "IDS_DlgCommSetting_302";
        platform::messageBox(FormatLangString(key, m_sys.m_nComNum.load()),
                             LoadLangString("IDS_DlgCommSetting_303"), platform::MsgButtons::Ok,
                             platform::MsgIcon::Error, this);
        return;
    }

    const auto box = [this](const char* textKey, const char* captionKey) {
        return platform::MessageBoxRequest{LoadLangString(textKey), LoadLangString(captionKey),
                                           platform::MsgButtons::Ok, platform::MsgIcon::Information, this};
    };
    if (IdentifyAndReport(m_sys,
                          {box("IDS_DlgCommSetting_4", "IDS_DlgCommSetting_5"),
                           box("IDS_DlgCommSetting_7", "IDS_DlgCommSetting_8")},
                          m_markShown)) {
        m_sys.WriteLog(format + LoadLangString("IDS_DlgCommSetting_3"));
        QDialog::done(Accepted);
    } else {
        // The port did open, but identification failed, so it is not left open on these settings.
        m_sys.ClosePort();
        m_sys.WriteLog(format + LoadLangString("IDS_DlgCommSetting_6"));
    }
}
