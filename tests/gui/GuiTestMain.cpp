// The window's tests own one application for the whole program, made before
// the first test and gone before the program's statics.

#include "GuiTestSupport.h"
#include "project/ProgramFolders.h"
#include "project/Settings.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    guitest::PrepareEnvironment();
    QApplication application(argc, argv);
    // The What's New window waits for the program's next version: windows
    // the tests show start without it.
    project::WriteStoredVersion(project::SettingsFile(), PARVANE_VERSION);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
