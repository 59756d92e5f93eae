// The benchmarks' main: an offscreen QApplication for the window benchmarks, and a failing exit
// status when a benchmark found that it had not done its work.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/bench_failure.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    return RunBenchmarks(argc, argv);
}
