// The signals that ask the process to stop: SIGINT (Ctrl-C), SIGTERM, SIGHUP (the terminal
// closed) and SIGQUIT. Each puts the terminal back, has the drive images write and sync the work
// they still owe (ImageFile::keepWorkOnStopSignal), then ends the process by the signal as the
// action it had before would. A signal the process was started ignoring stays ignored.
#pragma once

namespace korvel::host {

// One per process: installs the handlers, and puts the earlier actions back when it goes.
class StopSignalGuard {
public:
    StopSignalGuard();
    ~StopSignalGuard();
    StopSignalGuard(const StopSignalGuard&) = delete;
    StopSignalGuard& operator=(const StopSignalGuard&) = delete;
};

// Ends the process by `signal`, with the action it had before the guard: for a stop whose work
// waited for the end of an image's call. Safe in a signal handler.
[[noreturn]] void endByStopSignal(int signal) noexcept;

}  // namespace korvel::host
