/*
 * Keeps a file-local flag that FailBenchmark sets, so that RunBenchmarks can turn any benchmark's
 * failure into exit status 1 once Google Benchmark has run and reported them.
 */
#include "bench/bench_failure.h"

namespace {

bool anyFailed = false;

}  // namespace

void FailBenchmark(benchmark::State& state, const std::string& why) {
    anyFailed = true;
    state.SkipWithError(why.c_str());
}

bool AnyBenchmarkFailed() { return anyFailed; }

int RunBenchmarks(int& argc, char** argv, benchmark::BenchmarkReporter* reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (reporter != nullptr) {
        // Without a reporter, the library's default display reporter is used.
        benchmark::RunSpecifiedBenchmarks(reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return AnyBenchmarkFailed() ? 1 : 0;
}
