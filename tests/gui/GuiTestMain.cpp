// The window's tests own one application for the whole program, made before
// the first test and gone before the program's statics.

#include "GuiTestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    guitest::PrepareEnvironment();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
