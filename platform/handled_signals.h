// The signals a tool's interrupt handler takes (SIGINT, SIGTERM, SIGHUP: see own_temp_folder.h)
// and the state it shares with the rest of the platform. Included only by platform/ sources.
#pragma once
#include <signal.h>

namespace kp::detail {

inline constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Holds the handled signals back for its lifetime (a signal that comes meanwhile waits and is
// taken when the mask is restored): around the changes of what the handler reads, and around a
// removal that the handler must not cut in half. Safe in a signal handler.
class HandledSignalsBlocked {
public:
    HandledSignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kHandledSignals) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~HandledSignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    HandledSignalsBlocked(const HandledSignalsBlocked&) = delete;
    HandledSignalsBlocked& operator=(const HandledSignalsBlocked&) = delete;

private:
    sigset_t old_;
};

// Removes the temporary files of the atomic replaces open at this moment in this process (their
// targets stay as they were): what an interrupt during a write would otherwise leave beside the
// target (replace_file.cpp). Only calls that are safe in a signal handler.
void DiscardOpenReplacesNow();

}  // namespace kp::detail
