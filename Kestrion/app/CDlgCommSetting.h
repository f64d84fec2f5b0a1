#pragma once

#include "platform/SerialDeviceMap.h"
#include "platform/ui/Window.h"

#include <QDialog>
#include <functional>
#include <vector>

class CSysParam;
class QComboBox;

// "串口设置": the port, baud, station and serial format chosen by hand. "打开串口" stores them in
// CSysParam, opens the shared port with them and identifies the drive as every connect does; the
// dialog closes with OK once the drive answered and stays open otherwise.
class CDlgCommSetting : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 131;
    static constexpr int IDC_PORT_LABEL = 1385;
    static constexpr int IDC_BAUD_LABEL = 1386;
    static constexpr int IDC_STATION_LABEL = 1387;
    static constexpr int IDC_FORMAT_LABEL = 1388;
    static constexpr int IDC_PORT = 1046;
    static constexpr int IDC_BAUD = 1047;
    static constexpr int IDC_STATION = 1048;
    static constexpr int IDC_FORMAT = 1049;
    static constexpr int IDC_OPEN = 1050;
    static constexpr int IDC_BACK = 1051;

    using PortLister = std::function<std::vector<platform::SerialPortInfo>()>;

    // listPorts: where the ports come from; the device map unless a test says otherwise.
    explicit CDlgCommSetting(
        CSysParam& sys, QWidget* parent = nullptr,
        PortLister listPorts = [] { return platform::listSerialPorts(); });

    int DoModal() { return exec(); }

    // The port list: the "COMn" of every port's friendly name "<description> (COMn)".
    void FillPortList();
    // "打开串口".
    void OnOpenPort();
    // What marks the values on show as the earlier drive's once a drive answered, before the box
    // that says so (the main window's pages); nothing by default.
    void SetMarkShown(std::function<void()> markShown) { m_markShown = std::move(markShown); }

private:
    void OnInitDialog();

    CSysParam& m_sys;
    PortLister m_listPorts;
    std::function<void()> m_markShown;
    QComboBox* m_port = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_station = nullptr;
    QComboBox* m_format = nullptr;
};
