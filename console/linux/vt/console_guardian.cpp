// The guardian process that gives the console back after qmk is gone.
#include "console/linux/vt/console_guardian.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/linux/vt/console_keyboard.h"
#include "console/linux/vt/console_screen.h"
#include "runtime/posix/retry_interrupted.h"

namespace {

// The one byte that dismisses the guardian.
constexpr char kDismissByte = 'D';
// Highest signal number whose disposition the guardian sets.
constexpr int kLastSignal = 31;

[[noreturn]] void run_guardian(const ConsoleFound& found, int watch, int dismiss_end) {
    setpgid(0, 0);
    for (int signal_number = 1; signal_number <= kLastSignal; ++signal_number) {
        const bool ignored =
            signal_number == SIGHUP || signal_number == SIGINT || signal_number == SIGTTOU;
        signal(signal_number, ignored ? SIG_IGN : SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Only qmk may hold the write end: its end of life is the pipe's.
    close(dismiss_end);
    char byte = 0;
    const ssize_t got = retry_interrupted([&] { return read(watch, &byte, 1); });
    if (got <= 0) {
        give_back_console(found);
    }
    _exit(0);
}

}  // namespace

void give_back_console(const ConsoleFound& found) {
    ioctl(found.fd, KDSKBMODE, found.keyboard_mode);
    tcsetattr(found.fd, TCSAFLUSH, &found.modes);
    char now = 0;
    if (ioctl(found.fd, KDGKBLED, &now) == 0) {
        ioctl(found.fd, KDSKBLED,
              static_cast<unsigned long>(led_flags_given_back(now, found.led_flags)));
    }
    put_back_console_screen();
}

bool start_console_guardian(const ConsoleFound& found, ConsoleGuardian& guardian) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (pid == 0) {
        run_guardian(found, ends[0], ends[1]);
    }
    close(ends[0]);
    guardian.pid = pid;
    guardian.dismiss_pipe = ends[1];
    return true;
}

void dismiss_console_guardian(ConsoleGuardian& guardian) {
    if (guardian.pid == 0) {
        return;
    }
    if (write(guardian.dismiss_pipe, &kDismissByte, 1) < 0) {
        // The guardian is gone already; closing the pipe is all that is left.
    }
    close(guardian.dismiss_pipe);
    retry_interrupted([&] { return waitpid(guardian.pid, nullptr, 0); });
    guardian.pid = 0;
}
