// The writer's output stream: every line of VRML 2.0 text goes through the
// three print operations here, which put the indentation in front and the
// line end behind. Node writers format text; they never touch the stream.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "writer_notices.h"

int krPF1to2dumpFileInit();
// 0, or -1 with an error when the output cannot be opened.
int krPF1to2dumpFopen(const char* path, const char* mode);
// A null or empty path selects standard input ("r...") or output ("w...").
int krPFdumpFopen(const char* path, const char* mode, FILE** stream);
// Flushes and closes the output (standard output is only flushed); a
// failed write, flush or close is reported with the output's name and the
// system's reason, and krPF1to2dumpOutputFailed tells until the next open.
void krPF1to2dumpFclose();
bool krPF1to2dumpOutputFailed();
void krPFdumpFclose(FILE* stream);
void krPF1to2dumpFileFinish();

// The indentation unit becomes n blanks; without one a level is a tab.
int krPF1to2dumpNewIndent(int n);
int krPFdumpNewIndent(int n, char** unit);
int krPF1to2dumpGetIndent();
void krPF1to2dumpIncIndent();
void krPF1to2dumpDecIndent();

// One indented line.
void krPF1to2dump(const char* format, ...) KR_PRINTF_LIKE(1, 2);
// A piece of a line: indentation and line end only when asked for.
void krPF1to2dump2(int indent, int lineEnd, const char* format, ...) KR_PRINTF_LIKE(3, 4);
// One line commented out with "# ", its text one level deeper than the mark.
void krPF1to2dump3(const char* format, ...) KR_PRINTF_LIKE(1, 2);

// The fast form of krPF1to2dump for the busiest lines: beginOutputLine
// gives the output text with the line's indentation appended, the caller
// appends the line's text (nothing else may be written meanwhile) and
// endOutputLine ends the line.
std::string& beginOutputLine();
void endOutputLine();
// One indented line of the text as it stands.
void writeOutputLine(std::string_view text);

void krPFdumpFileFormat(FILE* stream, int version, int draft);
// "#VRML V2.0 utf8" and the converter's comment lines.
void krPF1to2dumpFileFormat();

const char* krPF1to2GetVersionNo();

// The form in which a DEF name is written after DEF, USE and in ROUTE lines.
// VRML 2.0 names cannot hold blanks, quotes, a leading digit and the like, so
// every such character becomes "_" (with a warning, once per name and
// conversion); the same mapping everywhere keeps DEF, USE and ROUTE agreeing.
std::string writableDefName(const char* name);
