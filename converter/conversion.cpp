#include "conversion.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/node_types.h"
#include "heap_pages.h"
#include "host/browser_link.h"
#include "host/hooks.h"
#include "host/links.h"
#include "host/startup.h"
#include "inline_recursion.h"
#include "lexer.h"
#include "nodes/kinemation.h"
#include "options.h"
#include "parser_entry.h"
#include "paths.h"
#include "process_runner.h"
#include "run_ledger.h"
#include "scene/extension.h"
#include "scene/object.h"
#include "scene/object_ids.h"
#include "scene/world.h"
#include "traversal.h"
#include "url_list.h"
#include "writer/output.h"
#include "writer/output_file.h"
#include "writer/writer.h"
#include "writer_notices.h"

namespace {

// Why the input cannot be converted before a byte of it is read, or nothing.
// A pipe or a device would block the reading or never end it.
std::optional<std::string> unreadableInput(const std::string& name) {
    struct stat status;
    if (stat(name.c_str(), &status) != 0 || access(name.c_str(), R_OK) != 0)
        return "cannot read '" + name + "': " + std::strerror(errno) + ".";
    if (S_ISDIR(status.st_mode))
        return "'" + name + "' is a folder, not a VRML file.";
    if (!S_ISREG(status.st_mode))
        return "'" + name + "' is not a regular file.";
    return std::nullopt;
}

// However the output names the input (./in.wrl, a symbolic or a hard link),
// writing it would destroy the world being converted.
bool isTheInput(const std::string& input, const std::string& output) {
    struct stat in;
    struct stat out;
    return stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 &&
           in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// A VRML 1.0 file all of whose nodes were unsupported or ignored leaves no
// object to write; that is not the same failure as a file of another version.
bool holdsNothingToConvert(const KrWorld* world) {
    if (krPFgetVRMLVersionType() != krGEversionVRML10)
        return false;
    for (const krTopObjList* cell = world->topObjects; cell != nullptr; cell = cell->next)
        if (cell->obj != nullptr && cell->obj != world->person &&
            cell->obj->head.vrmlVersion == krGEversionVRML10)
            return false;
    return true;
}

} // namespace

int initVRML(KrWorld** world, const char* inputName) {
    krDummySetDebugFlags(0);
    const int started = krInit();
    if (started != 0) {
        krNotice("initVRML: krInit( ) failed.");
        return started;
    }
    *world = krNewWorld("");
    if (!*world) {
        krNotice("initVRML: krNewWorld( ) failed.");
        return -1;
    }
    krSetCurrentWorld(*world);
    if (inputName) {
        krWwwSetCurrentUrl(inputName);
    }
    krOnFlags(KR_FLAG_WARNING);
    krPF1to2dumpSetOnlyVrml10(true);
    return 0;
}

int convVRML(KrWorld* world, const char* inputName, const char* outputName) {
    const int counter = krSetupIdCounter(-10000, -1, 0);
    if (counter != 0) {
        krNotice("convVRML: krSetupIdCounter( ) failed.");
        return counter;
    }
    if (!inputName) {
        krNotice("convVRML: no input file is given.");
        return -1;
    }
    if (const std::optional<std::string> reason = unreadableInput(inputName)) {
        krPFdumpError("%s", reason->c_str());
        return -1;
    }
    KrUrlHash* entry = krWwwLoadFile(inputName, krUrlParentAbsolute());
    if (!entry) {
        krNotice("convVRML: krWwwLoadFile( ) failed.");
        return -1;
    }
    world->mainEntry = entry;
    // The writer reads the scene only, and a bounding cube only where a node
    // gives its own.
    setReleaseTraversedSeparators(true);
    setComputeBoundingCubes(false);
    const int read = krPFinWorldVRML(entry, world, 1);
    if (read != 0) {
        return read;
    }
    if (holdsNothingToConvert(world)) {
        krPFdumpError("This VRML 1.0 file holds no node that can be converted: every node in it "
                      "is unsupported or ignored.\nVRML file: %s",
                      inputName);
        return -1;
    }
    return krPF1to2dumpVRML(world, outputName);
}

void finishVRML(KrWorld** world) {
    if (!*world) {
        return;
    }
    // Collected first: deleting an object may change the list being walked.
    std::vector<KrObj*> topObjects;
    krTopObjList* cursor = (*world)->topObjects;
    while (KrObj* obj = krTraverseTopObj(&cursor)) {
        topObjects.push_back(obj);
    }
    for (KrObj* obj : topObjects) {
        // A Kinemation figure's body and posture hang off its root without
        // being owned by it.
        if (krGetObjExtension(obj, krKinemationBody) != nullptr) {
            krKinDelete(obj);
        }
        if (krDeleteKrObj(obj) != 0) {
            krWarning("finishVRML: krDeleteKrObj( ) failed.");
        }
    }
    if (krDeleteWorld(*world) != 0) {
        krWarning("finishVRML: krDeleteWorld( ) failed.");
    }
    *world = nullptr;
}

namespace {

// A failed run leaves nothing it made: no half-written output, no unpacked
// inline file, no folder.
int failedRun(int status) {
    holdCommittedOutput(false);
    showOutputAs({});
    krPF1to2dumpAbandonOutput();
    krPF1to2dumpDeleteUrlList();
    removeFoldersMadeByRun();
    return status;
}

int convertFiles(const KrCommandLineFiles& files, WorldAtExit atExit) {
    const char* input = files.input.c_str();
    const char* output = files.output.empty() ? nullptr : files.output.c_str();
    // A child run writes nothing unless it was handed the list of the
    // conversion it is part of; the top run makes its list when the first
    // inline is to be converted.
    if (krPF1to2dumpIsOptionR() != 0 && !isTopRun() && !openRunLedger())
        return failedRun(1);
    // A child run writes a hidden file that takes its place later: its
    // reports name that place.
    if (krPF1to2dumpIsOptionR() != 0 && !isTopRun())
        if (const LedgerClaim* claim = claimOfSource(chainOfThisRun().back()))
            showOutputAs(claim->named);
    // The top output of -r takes its place only once every inline is
    // converted or has failed, together with the inline files.
    holdCommittedOutput(krPF1to2dumpIsOptionR() != 0 && isTopRun() && output != nullptr);
    // Checked before start-up too, which would leave a warning of its own.
    if (const std::optional<std::string> reason = unreadableInput(files.input)) {
        krPFdumpError("%s", reason->c_str());
        return failedRun(1);
    }
    if (output && isTheInput(files.input, files.output)) {
        krPFdumpError("the output '%s' is the input file itself: it is not overwritten.", output);
        return failedRun(1);
    }
    KrWorld* world = nullptr;
    if (initVRML(&world, input) != 0)
        return failedRun(1);
    const int result = convVRML(world, input, output);
    holdCommittedOutput(false);
    showOutputAs({});
    if (result != 0 || atExit == WorldAtExit::Delete)
        finishVRML(&world);
    if (result != 0)
        return failedRun(1);
    const int recursion = krPF1to2dumpForInline();
    // No inline was converted: nothing else waits for the top output.
    if (const int error = placeHeldOutput(); error != 0) {
        krPFdumpError("cannot write '%s': %s.", output, std::strerror(error));
        return failedRun(1);
    }
    keepFoldersMadeByRun();
    return recursion != 0 ? 1 : 0;
}

} // namespace

namespace {

// 0 when the input is no plain file whose size can be read: the reading
// reports why.
std::size_t inputFileBytes(const std::string& name) {
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return static_cast<std::size_t>(status.st_size);
}

} // namespace

int runConverter(int argc, char** argv, WorldAtExit atExit) {
    // Given back when memory runs out, so that the report and the clearing
    // up after it find room.
    constexpr std::size_t kReserveBytes = std::size_t{1} << 20;
    auto reserve = std::make_unique<char[]>(kReserveBytes);
    KrCommandLineFiles files;
    // A report that would end the process at once ends it here instead, so
    // that it leaves nothing behind either.
    KrFatalTrap fatalReports;
    try {
        switch (optionVRML(argc, argv, files)) {
        case KR_OPTIONS_CONVERT:
            prepareHeapForInput(inputFileBytes(files.input));
            return convertFiles(files, atExit);
        case KR_OPTIONS_SHOWN:
            return failedRun(0);
        case KR_OPTIONS_REFUSED:
            return failedRun(2);
        case KR_OPTIONS_FAILED:
            return failedRun(1);
        }
        return failedRun(2);
    } catch (const std::bad_alloc&) {
        reserve.reset();
        krPFdumpError("out of memory while converting '%s'.", files.input.c_str());
        return failedRun(1);
    } catch (const KrFatalExit&) {
        // Reported already; whatever the report's own status, the file could
        // not be converted. The report may be of memory running out, which
        // leaves the clearing up as short of room as a bad_alloc does.
        reserve.reset();
        return failedRun(1);
    }
}
