#include "conversion_road.h"

#include <fstream>

#include "base/diagnostics.h"
#include "conversion.h"
#include "declarations.h"
#include "element_stack.h"
#include "lexer.h"
#include "node_list.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "scene/names.h"
#include "scene/world.h"
#include "url_list.h"
#include "writer/output.h"
#include "writer_notices.h"

namespace {

// Inline files nest readings; no input can hold more open at once than this,
// and the bound keeps a damaged stack from stopping the clean-up.
constexpr int kMostHeldReadings = 64;

// What a fresh quillet process finds at its start and a finished run may
// leave changed: the flags, the file version, the writer's notices from the
// parser and the DEF names that USE statements named.
void startLikeNewProcess() {
    krResetFlags();
    krPFclearVRMLVersionType();
    resetWriterNotices();
}

// A fatal report unwinds out of the middle of a reading or a writing; their
// per-file state is released here the way their own ends would have.
void releaseInterruptedConversion() {
    krPFyyFclose();
    krPFdelVpNodeListFromTail(krPFgetTailVpNodeList());
    krPFclrVpNodeList();
    for (int held = 0; krPFgetKrUrlHash() != nullptr && held < kMostHeldReadings; ++held)
        krPFfinishVRML(krPFgetTailVpNodeListVRML());
    krPFdelKrUrlHash();
    krPFdelFileName();
    krPF1to2dumpFileFinish();
}

// The world's DEF name tables outlive krDeleteWorld; the next input must not
// find the names of this one.
void dropNodeNameTables() {
    while (KrNodeNameTable* table = krGFgetCurrentNodeNameTable())
        krGFdeleteNodeNameTable(table);
}

void trapFatal(ConversionOutcome& outcome, const KrFatalExit& exit) {
    outcome.endedFatally = true;
    outcome.fatalStatus = exit.status;
    outcome.result = exit.status;
}

} // namespace

ConversionOutcome convertFileInProcess(const std::string& inputPath,
                                       const std::string& outputPath) {
    ConversionOutcome outcome;
    KrDiagnosticCapture capture;
    KrFatalTrap trap;
    startLikeNewProcess();

    KrWorld* world = nullptr;
    try {
        outcome.result = initVRML(&world, inputPath.c_str());
        if (outcome.result == 0)
            outcome.result = convVRML(world, inputPath.c_str(), outputPath.c_str());
    } catch (const KrFatalExit& exit) {
        trapFatal(outcome, exit);
        releaseInterruptedConversion();
    }
    try {
        finishVRML(&world);
    } catch (const KrFatalExit& exit) {
        if (!outcome.endedFatally)
            trapFatal(outcome, exit);
    }
    krPF1to2dumpDeleteUrlList();
    dropNodeNameTables();
    krSetCurrentWorld(nullptr);
    startLikeNewProcess();
    outcome.reports = capture.take();
    return outcome;
}

ConversionOutcome convertBytesInProcess(std::string_view bytes, const std::string& inputPath,
                                        const std::string& outputPath) {
    {
        std::ofstream file(inputPath, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return convertFileInProcess(inputPath, outputPath);
}
