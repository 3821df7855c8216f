// Files a run keeps only while it works on them (the output before it is
// moved into place, an unpacked inline file, the folder holding it): they go
// also when the run is ended by SIGINT or SIGTERM.
#pragma once

// From now until forgetOnInterruption(path), an interruption removes path (a
// file, or a folder that is empty by then). The text must stay unchanged and
// alive until it is forgotten. False when every place is taken; the path is
// then removed only by the run's own steps.
bool removeOnInterruption(const char* path);
void forgetOnInterruption(const char* path);
