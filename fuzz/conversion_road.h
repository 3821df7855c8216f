// The converter's whole road run in-process for one input at a time: the
// file is read, converted and written exactly as the quillet program does,
// but a report that would end the process only ends this one conversion, and
// every piece of process-wide state the road touches is put back afterwards,
// so that thousands of inputs can follow each other in one process (the
// fuzzer, the regression test of its findings).
#pragma once

#include <string>
#include <string_view>

struct ConversionOutcome {
    int result = 0;            // what the reading and writing returned; 0 is success
    bool endedFatally = false; // a report would have ended the program here
    int fatalStatus = 0;       // the exit status it asked for
    std::string reports;       // every diagnostic text, in order
};

// Converts the VRML 1.0 file at inputPath (absolute) into outputPath, which
// may be /dev/null. Reports are collected, not printed.
ConversionOutcome convertFileInProcess(const std::string& inputPath, const std::string& outputPath);

// Writes bytes to inputPath first, then converts it as above.
ConversionOutcome convertBytesInProcess(std::string_view bytes, const std::string& inputPath,
                                        const std::string& outputPath);
