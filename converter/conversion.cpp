#include "conversion.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "host/browser_link.h"
#include "host/hooks.h"
#include "host/links.h"
#include "host/startup.h"
#include "options.h"
#include "parser_entry.h"
#include "paths.h"
#include "scene/object.h"
#include "scene/object_ids.h"
#include "scene/world.h"
#include "inline_recursion.h"
#include "url_list.h"
#include "writer/writer.h"

namespace {

bool fileExists(const std::string& name) {
    struct stat status;
    return stat(name.c_str(), &status) == 0;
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
    const int read = krPFinWorldVRML(entry, world, 1);
    if (read != 0) {
        return read;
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
    const bool outputExisted = output && fileExists(files.output);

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
