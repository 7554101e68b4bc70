// The main() of a benchmark that builds the main window: an offscreen QApplication around the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "app/startup.h"

// With `fonts`, the program's fonts are installed first, as the program does at start.
inline int RunWindowBenchmarks(int& argc, char** argv, bool fonts = false) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    if (fonts) app::installFonts(QCoreApplication::applicationDirPath());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
