#include "conversion.h"

#include <sys/stat.h>

#include <cerrno>

#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/node_types.h"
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
#include "scene/extension.h"
#include "scene/object.h"
#include "scene/object_ids.h"
#include "scene/world.h"
#include "traversal.h"
#include "url_list.h"
#include "writer/writer.h"
#include "writer_notices.h"

namespace {

// Anything at the path counts, a symbolic link too (even one that leads
// nowhere or in a circle): a failed run removes only an output it created.
bool somethingAt(const std::string& name) {
    struct stat status;
    return lstat(name.c_str(), &status) == 0 || errno != ENOENT;
}

// A pipe or a device would block the reading or never end it; a folder is
// left to the reader, which reports it.
bool isReadableKind(const char* name) {
    struct stat status;
    if (stat(name, &status) != 0)
        return true;
    return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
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
    KrUrlHash* entry = krWwwLoadFile(inputName, krUrlParentAbsolute());
    if (!entry) {
        krNotice("convVRML: krWwwLoadFile( ) failed.");
        return -1;
    }
    world->mainEntry = entry;
    // The writer reads the scene only.
    setReleaseTraversedSeparators(true);
    const int read = krPFinWorldVRML(entry, world, 1);
    if (read != 0) {
        return read;
    }
    if (holdsNothingToConvert(world)) {
        krPFdumpError("This VRML 1.0 file holds no node that can be converted: every node in it "
                      "is unsupported or ignored.");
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

int runConverter(int argc, char** argv) {
    KrCommandLineFiles files;
    if (optionVRML(argc, argv, files) != 0) {
        removeFoldersMadeByRun();
        return 1;
    }
    const char* input = files.input.empty() ? nullptr : files.input.c_str();
    const char* output = files.output.empty() ? nullptr : files.output.c_str();
    // A failed run must not leave a half-written file where there was none.
    const bool outputExisted = output && somethingAt(files.output);

    if (input && !isReadableKind(input)) {
        krPFdumpError("'%s' is not a regular file.", input);
        krPF1to2dumpDeleteUrlList();
        removeFoldersMadeByRun();
        return 1;
    }
    KrWorld* world = nullptr;
    if (initVRML(&world, input) != 0) {
        krPF1to2dumpDeleteUrlList();
        removeFoldersMadeByRun();
        return 1;
    }
    int result = convVRML(world, input, output);
    finishVRML(&world);
    if (result != 0) {
        krPF1to2dumpDeleteUrlList();
        if (output && !outputExisted) {
            krPFdumpUnLink(output);
        }
        removeFoldersMadeByRun();
        return 1;
    }
    result = krPF1to2dumpForInline();
    keepFoldersMadeByRun();
    return result != 0 ? 1 : 0;
}
