// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "test_registry.h"
#include "working_folder.h"

// Runs every registered test under one QApplication, inside a fresh working folder kept for the
// whole run.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const orv::test::FreshWorkingFolder working;
    return orv::test::runRegisteredTests(argc, argv);
}
