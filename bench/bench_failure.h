#pragma once
// A benchmark that did not do the work it measures reports an error instead of a time, and the
// benchmark program then ends with a failing exit status.

#include <benchmark/benchmark.h>

#include <string>

// Ends the benchmark with `why` as its error. The caller leaves its loop afterwards.
void FailBenchmark(benchmark::State& state, const std::string& why);

// Whether any benchmark of this run has failed.
bool AnyBenchmarkFailed();

// The benchmark program's run once its benchmarks are registered: Google Benchmark's arguments
// read (1 for one it does not know), every benchmark they select run and reported (by
// `reporter` when given), and 1 when any of them failed, 0 otherwise.
int RunBenchmarks(int& argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr);
