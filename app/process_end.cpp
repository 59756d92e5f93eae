/*
 * Ends the process in one place. A cleanup runs once to release the sign-in and editor texts, and
 * EndProcess hands the exit code to a test's sink when one is set, or else cleans up and exits.
 */
#include "app/process_end.h"

#include <cstdlib>

#include "editor/editor_state.h"
#include "signin/signin.h"

namespace {

std::function<void(int)>& EndSink() {
    static std::function<void(int)> sink;
    return sink;
}

}  // namespace

void RunEndOfProcessCleanup() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    ReleaseSignInTexts();
    ReleaseEditorTexts();
}

void EndProcess(int exitCode) {
    if (EndSink()) {
        EndSink()(exitCode);
        return;
    }
    RunEndOfProcessCleanup();
    std::exit(exitCode);
}

void SetProcessEndSink(std::function<void(int exitCode)> sink) { EndSink() = std::move(sink); }
