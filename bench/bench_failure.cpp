#include "bench/bench_failure.h"

namespace {

bool anyFailed = false;

}  // namespace

void FailBenchmark(benchmark::State& state, const std::string& why) {
    anyFailed = true;
    state.SkipWithError(why.c_str());
}

bool AnyBenchmarkFailed() { return anyFailed; }
