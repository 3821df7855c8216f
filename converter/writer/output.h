// The writer's output stream: every line of VRML 2.0 text goes through the
// three print operations here, which put the indentation in front and the
// line end behind. Node writers format text; they never touch the stream.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "number_text.h"
#include "writer_notices.h"

int krPF1to2dumpFileInit();
// 0, or -1 with an error when the output cannot be opened. A named file
// ("w..." mode) gets its text only when krPF1to2dumpFclose succeeds; until
// then it keeps what it held (output_file.h).
int krPF1to2dumpFopen(const char* path, const char* mode);
// Ends the output without putting anything in the named file's place: for a
// conversion that failed half way (an output held aside goes too).
void krPF1to2dumpAbandonOutput();
// Reports name the output as name: a file written under a hidden name is
// known to the user by the name of the place it takes later.
void showOutputAs(std::string name);
// A null or empty path selects standard input ("r...") or output ("w...").
int krPFdumpFopen(const char* path, const char* mode, FILE** stream);
// Flushes and closes the output (standard output is only flushed); a
// failed write, flush or close is reported with the output's name and the
// system's reason, and krPF1to2dumpOutputFailed tells until the next open.
void krPF1to2dumpFclose();
bool krPF1to2dumpOutputFailed();
void krPFdumpFclose(FILE* stream);
void krPF1to2dumpFileFinish();

// Bytes of text the node writers have given the output so far: a writer
// that leaves it unchanged wrote nothing.
unsigned long long writtenTextLength();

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

// Text waiting for the output. Appending copies into room made beforehand,
// with no more checks than a copy needs.
class OutputText {
  public:
    OutputText& operator+=(char c) {
        if (next_ == end_)
            grow(1);
        *next_++ = c;
        return *this;
    }
    OutputText& operator+=(std::string_view text) {
        append(text.data(), text.size());
        return *this;
    }
    void append(const char* data, std::size_t size) {
        if (size > static_cast<std::size_t>(end_ - next_))
            grow(size);
        if (size != 0)
            std::memcpy(next_, data, size);
        next_ += size;
    }
    // Room for size more bytes: the caller writes there and gives the end
    // of what it wrote to commit.
    char* reserve(std::size_t size) {
        if (size > static_cast<std::size_t>(end_ - next_))
            grow(size);
        return next_;
    }
    void commit(char* end) { next_ = end; }

    const char* data() const { return storage_.get(); }
    std::size_t size() const { return static_cast<std::size_t>(next_ - storage_.get()); }
    bool empty() const { return size() == 0; }
    void clear() { next_ = storage_.get(); }
    // Drops what was appended after the first size bytes.
    void truncate(std::size_t size) { next_ = storage_.get() + size; }

  private:
    void grow(std::size_t more);

    std::unique_ptr<char[]> storage_;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

inline void appendGeneral(OutputText& text, double value) {
    text.commit(writeOutputNumber(text.reserve(kNumberRoom), value));
}
inline void appendInteger(OutputText& text, long value) {
    text.commit(writeInteger(text.reserve(kNumberRoom), value));
}

// The fast form of krPF1to2dump for the busiest lines: beginOutputLine
// gives the output text with the line's indentation appended, the caller
// appends the line's text (nothing else may be written meanwhile) and
// endOutputLine ends the line.
OutputText& beginOutputLine();
void endOutputLine();
// One indented line of the text as it stands.
void writeOutputLine(std::string_view text);

void krPFdumpFileFormat(FILE* stream, int version, int draft);
// "#VRML V2.0 utf8" and the converter's comment lines.
void krPF1to2dumpFileFormat();

const char* krPF1to2GetVersionNo();

// The form in which a DEF name is written after DEF, USE and in ROUTE lines.
// VRML 2.0 names cannot hold blanks, quotes, a leading digit and the like, so
// every such character becomes "_"; a name that then equals one written
// before for another name gets "_1", "_2", ... behind it. A name is given its
// written form once per conversion (with a warning when it differs) and
// keeps it, so DEF, USE and ROUTE agree. Valid until the next conversion.
const std::string& writableDefName(const char* name);
// A name for a node the converter adds of its own (the TimeSensor of a
// SpinGroup): the wanted name, or the wanted name with "_1", "_2", ...
// behind it, so that it is no DEF name of the file, wherever that stands,
// and no name written before. Every call gives a new name, which DEF, USE
// and ROUTE lines then write as it stands.
const std::string& generatedDefName(const std::string& wanted);
