// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_serial/qt_port_list.h"

#include <QSerialPortInfo>

using namespace orv::link;

namespace orv::qt_serial {

std::vector<PortInfo> systemSerialPorts() {
    std::vector<PortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortInfo port{.name = info.systemLocation().toStdString(),
                      .description = info.description().toStdString()};
        if (info.hasVendorIdentifier()) {
            port.usbVendorId = info.vendorIdentifier();
        }
        if (info.hasProductIdentifier()) {
            port.usbProductId = info.productIdentifier();
        }
        if (const QString serial = info.serialNumber(); !serial.isEmpty()) {
            port.usbSerialNumber = serial.toStdString();
        }
        ports.push_back(std::move(port));
    }
    return ports;
}

}  // namespace orv::qt_serial
