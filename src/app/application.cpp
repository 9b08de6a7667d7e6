// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include <QApplication>
#include <QCommandLineParser>

#include "app/main_window.h"
#include "app/qt_prompts.h"
#include "app/session.h"
#include "app/version_info.h"

namespace orv::app {

AppOptions parseCommandLine(QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sets up, reads and records the converter on the evaluation module."));
    parser.addHelpOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Serial port to try first (a name such as ttyUSB0 or a path such as "
                       "/dev/pts/3); may be given more than once."),
        QStringLiteral("NAME"));
    const QCommandLineOption simulate(
        QStringLiteral("simulate"),
        QStringLiteral("Serve a simulated EVM on a pseudo-terminal inside the tool and detect "
                       "it at once, after the --port ports."));
    parser.addOption(port);
    parser.addOption(simulate);
    parser.process(application);

    AppOptions options;
    for (const QString& name : parser.values(port)) {
        options.ports.push_back(name.toStdString());
    }
    options.simulate = parser.isSet(simulate);
    return options;
}

int COrvellinApp::InitInstance(QApplication& application) {
    const AppOptions options = parseCommandLine(application);
    QtPrompts prompts;
    Session session(options, prompts, ownVersionResource());
    if (!session.start()) {
        return 1;
    }
    session.window().exec();
    return 0;
}

}  // namespace orv::app
