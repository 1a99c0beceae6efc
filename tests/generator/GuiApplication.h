#pragma once

// The SVG renderer, the image readers and the font pictures want a GUI
// application; the test program makes one the first time a suite asks.

#include <QCoreApplication>
#include <QGuiApplication>

inline void EnsureGuiApplication() {
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "generator_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}
