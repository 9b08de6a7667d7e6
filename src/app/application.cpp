// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>
#include <limits>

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
        QStringLiteral("Serial port to use (a name such as ttyUSB0 or a path such as "
                       "/dev/pts/3); may be given more than once. Detect EVM tries the ports "
                       "named alone, until the Device menu's port chooser says otherwise."),
        QStringLiteral("NAME"));
    const QCommandLineOption simulate(
        QStringLiteral("simulate"),
        QStringLiteral("Serve a simulated EVM on a pseudo-terminal inside the tool and detect "
                       "it at once, after the --port ports."));
    const QCommandLineOption seed(
        QStringLiteral("seed"),
        QStringLiteral("The simulated EVM's noise seed, 0 to 4294967295: the same seed gives the "
                       "same results. Without it every run's noise is new."),
        QStringLiteral("N"));
    parser.addOption(port);
    parser.addOption(simulate);
    parser.addOption(seed);
    parser.process(application);

    AppOptions options;
    for (const QString& name : parser.values(port)) {
        options.ports.push_back(name.toStdString());
    }
    options.simulate = parser.isSet(simulate);
    if (parser.isSet(seed)) {
        bool read = false;
        const uint value = parser.value(seed).toUInt(&read);
        if (!read) {
            std::fprintf(stderr, "orvellin: bad --seed '%s' (a whole number from 0 to %u)\n",
                         qPrintable(parser.value(seed)),
                         unsigned{std::numeric_limits<std::uint32_t>::max()});
            std::exit(EXIT_FAILURE);
        }
        options.seed = static_cast<std::uint32_t>(value);
    }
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
