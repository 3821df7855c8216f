// Files a run keeps only while it works on them (the output before it is
// moved into place, an unpacked inline file, the folder holding it): they go
// also when the run is ended by any signal that ends a process by default
// (SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGALRM and the others).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

// From now until forgetOnInterruption(path), an interruption removes path (a
// file, or a folder that is empty by then). The text must stay unchanged and
// alive until it is forgotten. False when no memory is left for its place;
// the path is then removed only by the run's own steps.
bool removeOnInterruption(const char* path);
void forgetOnInterruption(const char* path);

// The program the run waits for now (0: none). An interruption hands the
// signal on to it and waits for it to end first, so that it leaves nothing
// either and writes nothing after the run has cleared up.
void setRunningChild(pid_t child);

// Holds back every interrupting signal while it lives; one that came
// meanwhile is handled when it goes, so the steps taken meanwhile (putting
// the files of a conversion in their places) are all done or none. A program
// started under it is given to setRunningChild before any interruption can
// miss it: one in between would leave the program running on its own,
// writing where the run cleared up.
class InterruptionHeldBack {
  public:
    InterruptionHeldBack();
    ~InterruptionHeldBack();
    InterruptionHeldBack(const InterruptionHeldBack&) = delete;
    InterruptionHeldBack& operator=(const InterruptionHeldBack&) = delete;
    // The signal mask from before, which a program started meanwhile gets:
    // it must not start with the signals held back.
    const sigset_t& previousMask() const { return previous_; }

  private:
    sigset_t previous_;
};

// Makes a new file from a mkstemp pattern (its XXXXXX replaced in place) and
// gives it to the interruption before any interrupting signal is let through:
// no moment is left in which the file exists unknown to it, and no name
// another program made is ever given to it. The pattern must stay alive and
// unchanged until forgotten. The open descriptor (close-on-exec), or -1 with
// errno set.
int createRemovedOnInterruption(std::string& pattern);
