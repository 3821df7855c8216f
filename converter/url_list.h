// The inline files that the writer records, converted after the main file by
// running the converter again for each one.
#pragma once

struct VpUrlList;

// Converts the recorded files with -r, then deletes the list. 0 or -1.
int krPF1to2dumpForInline();
// Frees the list, removes the temporary folder and clears the option table.
void krPF1to2dumpDeleteUrlList();
