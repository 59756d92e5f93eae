// The end of the process.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/process_end.h"
#include "signin/signin.h"

namespace {

void ReportReleasedTexts() {
    std::fprintf(stderr, "released=%d\n", CurrentUserName.empty() && CurrentUserPassword.empty());
}

// In the dying child the window tests' guard against a silent exit is taken away first.
TEST(EndProcess, RunsTheCleanupAndExitsWithTheCode) {
    EXPECT_EXIT(
        {
            SetProcessEndSink(nullptr);
            CurrentUserName = "admin";
            CurrentUserPassword = "secret";
            std::atexit(ReportReleasedTexts);
            EndProcess(0);
        },
        ::testing::ExitedWithCode(0), "released=1");
    EXPECT_EXIT(
        {
            SetProcessEndSink(nullptr);
            EndProcess(3);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
