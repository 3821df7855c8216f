/*
 * Reads one VRML file either into a world, as new top objects, or under a scene object, as new
 * children. Each entry point sets up the per-file state with krPFinitVRML (URL entry, file name,
 * read state, element stack), parses the file into a node list with krPFparseVRML, and takes the
 * saved head and tail. It then walks the list to build objects and releases the state with
 * krPFfinishVRML. When the parse returns the Kinemation switch code, a figure is built instead,
 * and the file is read again as an ordinary world if that fails. Inlines named by a world are read
 * afterwards in rounds until none remain queued.
 */
#include "parser_entry.h"

#include <cassert>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "bindable_readers.h"
#include "declarations.h"
#include "element_stack.h"
#include "host/links.h"
#include "host/url_cache.h"
#include "inline_nodes.h"
#include "lexer.h"
#include "node_list.h"
#include "nodes/kinemation.h"
#include "parser_messages.h"
#include "read_state.h"
#include "readers/info_readers.h"
#include "scene/bounding_cube.h"
#include "scene/names.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"
#include "statements.h"
#include "traversal.h"
#include "writer_notices.h"

namespace {

// The code krPFreadNode and krPFparseVRML return when the file is to become a figure; callers then
// place parserState().kinemationObject instead of walking a node list.
constexpr int kKinemationSwitch = -11;
constexpr int kKinemationFileNamed = 2;

// Every entry point releases the state of its own reading exactly once,
// however the reading ended.
void releaseSince(int heldBefore, VpNodeList* tail) {
    // Depth is compared with its value before krPFinitVRML. When krPFparseVRML or krPFinWorldVRML
    // already called krPFfinishVRML, the depth is back to heldBefore and nothing is released
    // twice.
    if (readStateDepth() > heldBefore)
        krPFfinishVRML(tail);
}

// The last record of the list after its traversal: a PROTO's traversal cuts
// its body out of the list, and the body may have ended the file.
VpNodeList* tailAfterTraversal(VpNodeList* head) {
    // An empty list (null head) gives a null tail.
    VpNodeList* tail = head;
    while (tail != nullptr && tail->next != nullptr)
        tail = tail->next;
    return tail;
}

// Undoes the first `pushed` steps of krPFinitVRML.
void undoInit(int pushed) {
    // Pops in the reverse order of krPFinitVRML's pushes; e.g. undoInit(2) pops the file name and
    // then the URL entry, but leaves the element stack alone.
    if (pushed >= 3)
        krPFpopStackVpElement();
    if (pushed >= 2)
        krPFpopFileName();
    if (pushed >= 1)
        krPFpopKrUrlHash();
}

// Walks the list along the next-after-subtree words and hands each object
// made to `place`.
template <typename Place> int traverseList(VpNodeList* head, Place place) {
    ListWalkScope scope;
    // A nonzero result from planWalk stops the walk before any record is traversed.
    if (int result = planWalk(head); result != 0)
        return result;
    // nextAfterSubtree is read only after krPFtrvNode has run on the record, since the traversal
    // is what writes it.
    for (VpNodeList* record = head; record != nullptr; record = record->nextAfterSubtree) {
        if (int result = krPFtrvNode(record); result != 0)
            return result;
        // Only records whose traversal produced an object are placed; the first failure, from
        // traversal or from place, ends the walk with that result.
        if (record->obj != nullptr)
            if (int result = place(record->obj); result != 0)
                return result;
    }
    return 0;
}

int trvWorldVRML(VpNodeList* head, const char* fileName) {
    // The warning does not swallow the failure: the result is returned, so traverseList stops.
    return traverseList(head, [fileName](KrObj* object) {
        int result = krMakeItTopObj(object, fileName);
        if (result != 0)
            krPFwarning("trvWorldVRML", "krMakeItTopObj( ) failed.");
        return result;
    });
}

int trvKrObjVRML(VpNodeList* head, KrObj* parent) {
    return traverseList(head, [parent](KrObj* object) {
        int result = krAddChild(parent, object);
        if (result != 0)
            krPFwarning("trvKrObjVRML", "krAddChild( ) failed.");
        return result;
    });
}

int parseKinVRML(const char* fileName, KrWorld* world) {
    assert(fileName != nullptr && world != nullptr);
    // Cleared first, so a failure leaves no figure from an earlier reading for the Kin placement
    // functions to take.
    parserState().kinemationObject = nullptr;
    const char* modelUrl = nullptr;
    if (krPFabs2UrlFileName(&modelUrl, fileName) != 0) {
        krWarning("%s:krPFabs2UrlFileName( ) failed.", "parseKinVRML");
        return -1;
    }
    // Both names go also when a report that ends the run unwinds through
    // the figure (a host that keeps running after it).
    const std::unique_ptr<char, void (*)(void*)> model(krStrdup(modelUrl), &krFree);
    if (model == nullptr) {
        krPFwarning("parseKinVRML", "cannot allocate memory for filename.");
        return -5;
    }
    // The motion file name from krPFgetKinFile is owned here and freed with krFree, like the model
    // name.
    const std::unique_ptr<char, void (*)(void*)> motion(krPFgetKinFile(), &krFree);
    KrObj* root = nullptr;
    const KrKinNaming naming{fileName, parserState().kinemation.line};
    int result = krKinNewNamed(world, motion.get(), model.get(), naming, &root);
    if (result != 0) {
        krWarning("%s:krKinNew( ) failed.", "parseKinVRML");
        return result;
    }
    // Set only on success; krPFmakeItTopObjForKinVRML or krPFaddChildForKinVRML later exchanges it
    // back to null.
    parserState().kinemationObject = root;
    return 0;
}

// Depth first: the object, then each child's subtree in child order.
KrObj* findCamera(KrObj* object) {
    if (object == nullptr)
        return nullptr;
    int type = object->head.vrmlType;
    // A Switch matches as well as the two camera types, so in depth-first order a Switch above a
    // camera is returned instead of the camera.
    if (type == krGESwitch || type == krGEOrthographicCamera || type == krGEPerspectiveCamera)
        return object;
    for (KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next)
        if (KrObj* found = findCamera(cell->obj))
            return found;
    return nullptr;
}

// The first top-object cell after `before` (the list's first when null).
krTopObjList* firstNewCell(KrWorld* world, krTopObjList* before) {
    // `before` is the world's last cell captured before the reading; null means the world had
    // none, so the new objects start at the list's head.
    return before != nullptr ? before->next : world->topObjects;
}

} // namespace

// ---------------------------------------------------------------------------
// Entry points

int krPFinWorldVRML(KrUrlHash* entry, KrWorld* world, int traverse) {
    assert(entry != nullptr && world != nullptr);
    // Inline, Kinemation and USE-dump state left by an earlier reading is cleared before this one
    // starts.
    krPFclrWWWInline();
    krPFclrKinInfo();
    krPFdumpInitUseList();
    // A name table is pushed only when none is current, and that table becomes the world's root
    // table.
    if (krGFgetCurrentNodeNameTable() == nullptr) {
        if (int result = krGFpushNodeNameTable(); result != 0) {
            krWarning("krPFinWorldVRML: krGFpushNodeNameTable( ) failed.");
            return result;
        }
        world->rootNameTable = krGFgetCurrentNodeNameTable();
    }
    const char* localFile = krGetLocalFile(entry);
    if (localFile == nullptr)
        return -1;
    std::string fileName = localFile;

    const int heldBefore = readStateDepth();
    // The walk budget is reset only by the outermost reading; nested readings only grow it,
    // through krPFgrowWalkBudget in krPFparseVRML.
    if (heldBefore == 0)
        krPFresetWalkBudget();
    if (int result = krPFinitVRML(entry, world); result != 0)
        return result;
    int result = krPFparseVRML(fileName.c_str(), world);
    if (result == 0 && traverse == 1)
        result = krPFinitTraverseVRML(world);
    // Both calls take and clear the saved words, so later calls return null.
    VpNodeList* head = krPFgetHeadVpNodeListVRML();
    VpNodeList* tail = krPFgetTailVpNodeListVRML();

    if (result == kKinemationSwitch) {
        result = krPFmakeItTopObjForKinVRML(fileName.c_str());
        // A figure's world navigates like any other: without the default
        // NavigationInfo its speed would be written as 0. The Background is
        // left as the model's Info nodes set it.
        if (result == 0 && traverse == 1)
            krPFfinishTraverseVRML(world);
    } else if (result == 0) {
        int traversal = trvWorldVRML(head, fileName.c_str());
        // The tail taken before the traversal may no longer end the list, and freeing must start
        // from the real one.
        tail = tailAfterTraversal(head);
        if (traversal == 0 && traverse == 1)
            krPFfinishTraverseVRML(world);
        krPF1to2dumpSetMainDir();
        // The list and state are released before the inlines are read, so the releaseSince below
        // then finds nothing held.
        krPFfinishVRML(tail);
        // A world that could not be built whole must not pass for a good one.
        if (traversal != 0)
            return traversal;
        // Each round reads the inline records queued so far; those readings may queue more, so
        // rounds go on until none are left or one fails.
        int more = 0;
        do {
            result = krPFWWWInlineVRML(&more);
        } while (result == 0 && more != 0);
    }
    releaseSince(heldBefore, tail);
    return result;
}

int krPFinKrObjVRML(KrUrlHash* entry, KrObj* parent) {
    assert(entry != nullptr && parent != nullptr);
    const char* localFile = krGetLocalFile(entry);
    if (localFile == nullptr)
        return -1;
    std::string fileName = localFile;
    KrWorld* world = parent->head.world;

    // On a failed parse, krPFparseVRML has already released the state, and releaseSince then does
    // nothing.
    const int heldBefore = readStateDepth();
    if (int result = krPFinitVRML(entry, world); result != 0)
        return result;
    int result = krPFparseVRML(fileName.c_str(), world);
    VpNodeList* head = krPFgetHeadVpNodeListVRML();
    VpNodeList* tail = krPFgetTailVpNodeListVRML();

    if (result == kKinemationSwitch) {
        result = krPFaddChildForKinVRML(parent);
        releaseSince(heldBefore, tail);
        return result;
    }
    if (result != 0) {
        releaseSince(heldBefore, tail);
        return result;
    }
    // The traversal result is kept apart so that a failure is returned only after the state is
    // released.
    int traversal = trvKrObjVRML(head, parent);
    tail = tailAfterTraversal(head);
    releaseSince(heldBefore, tail);
    if (traversal != 0)
        return traversal;
    // Reached only when the whole list was placed as children of `parent`.
    result = invalidateChildWRT(parent);
    if (result != 0)
        krPFwarning("krPFinKrObjVRML", "invalidateChildWRT( ) failed.");
    return result;
}

krTopObjList* krPFinCameraVRML(KrWorld* world, KrUrlHash* entry, KrObj** camera) {
    assert(world != nullptr && entry != nullptr && camera != nullptr);
    *camera = nullptr;
    // Captured before the reading so that the top objects it adds can be found afterwards.
    krTopObjList* before = world->lastTopObject;
    if (krPFinWorldVRML(entry, world, 0) != 0)
        return nullptr;
    krTopObjList* first = firstNewCell(world, before);
    if (first == nullptr) {
        krPFwarning("krPFinCameraVRML", "The next pointer to pTopObjList is null.");
        return nullptr;
    }
    // Searches the new top objects in order and stops at the first match. The new cells are
    // returned even when no camera is found, leaving *camera null.
    for (krTopObjList* cell = first; cell != nullptr && *camera == nullptr; cell = cell->next)
        *camera = findCamera(cell->obj);
    return first;
}

int krPFaddToWorldVRML(KrUrlHash* entry, KrObj** object) {
    assert(entry != nullptr && object != nullptr);
    *object = nullptr;
    KrWorld* world = krGetCurrentWorld();
    if (world == nullptr) {
        krWarning("%s:krGetCurrentWorld( ) failed.", "krPFaddToWorldVRML");
        return -1;
    }
    krTopObjList* before = world->lastTopObject;
    int result = krPFinWorldVRML(entry, world, 0);
    if (result != 0)
        return result;
    krTopObjList* first = firstNewCell(world, before);
    if (first == nullptr) {
        krPFwarning("krPFaddToWorldVRML", "The next pointer to pTopObjList is null.");
        return -1;
    }
    *object = first->obj;
    return 0;
}

int krPFaddToKrObjVRML(KrUrlHash* entry, KrObj* parent, KrObj** object) {
    assert(entry != nullptr && parent != nullptr && object != nullptr);
    *object = nullptr;
    if (parent->head.world == nullptr) {
        krWarning("%s:KrWorld pointer of the parent is null.", "krPFaddToKrObjVRML");
        return -1;
    }
    KrChildList* before = parent->lastChild;
    int result = krPFinKrObjVRML(entry, parent);
    if (result != 0)
        return result;
    // No new child is not an error: *object stays null and 0 is returned.
    KrChildList* first = before != nullptr ? before->next : parent->firstChild;
    if (first != nullptr)
        *object = first->obj;
    return 0;
}

int krPFtraverseVRML(VpNodeList** record, const char* fileName) {
    if (record == nullptr || fileName == nullptr) {
        krPFwarning("krPFtraverseVRML", "Invalid argument.");
        // An invalid argument is reported but still returns 0.
        return 0;
    }
    // Places at most one object per call. *record is left at the record whose object was placed,
    // or at the record whose traversal failed.
    for (VpNodeList* current = *record; current != nullptr; current = current->nextAfterSubtree) {
        *record = current;
        if (int result = krPFtrvNode(current); result != 0)
            return result;
        if (current->obj != nullptr) {
            int result = krMakeItTopObj(current->obj, fileName);
            if (result != 0)
                krPFwarning("krPFtraverseVRML", "krMakeItTopObj( ) failed.");
            return result;
        }
    }
    return 0;
}

krTopObjList* krPFsrhKrTopObjList(krTopObjList* cell, KrObj* object) {
    // Linear search from `cell`; a miss is warned about and gives null.
    for (; cell != nullptr; cell = cell->next)
        if (cell->obj == object)
            return cell;
    krPFwarning("krPFsrhKrTopObjList", "cannot found '%p' pointer to KrObj from KrWorld.",
                static_cast<void*>(object));
    return nullptr;
}

// ---------------------------------------------------------------------------
// Steps

int krPFinitVRML(KrUrlHash* entry, KrWorld* world) {
    assert(entry != nullptr && world != nullptr);
    // While the URL stack is frozen, this push and the pop in undoInit or krPFfinishVRML both do
    // nothing, so they stay paired.
    if (int result = krPFaddKrUrlHash(entry); result != 0)
        return result;
    const char* localFile = krGetLocalFile(entry);
    if (localFile == nullptr) {
        undoInit(1);
        return -1;
    }
    if (int result = krPFaddFileName(localFile); result != 0) {
        undoInit(1);
        return result;
    }
    // The read state is pushed before the element stack, so a failure of the element stack pops it
    // along with the earlier steps.
    pushReadState();
    // The fallback reading after a failed Kinemation load sets the state up
    // again from it.
    readState().urlEntry = entry;
    if (int result = krPFaddStackVpElement(1); result != 0) {
        popReadState();
        undoInit(2);
        return result;
    }
    krPFsetKrWorld(world);
    krPFsetMainKrWorld(world);
    // The lexer is set up last, after the world it builds into is set.
    krPFyyInit();
    return 0;
}

void krPFfinishVRML(VpNodeList* tail) {
    // The list is freed first, while its records' state is still up; the stacks are then popped in
    // the reverse of krPFinitVRML's order, and the read state goes last. Popping the file name
    // also sums up the reports cut short for that file.
    krPFdelVpNodeListFromTail(tail);
    krPFclearFields();
    if (krPFpopStackVpElement() != 0)
        krPFwarning("krPFfinishVRML", "krPFpopStackVpElement( ) failed.");
    if (krPFpopFileName() != 0)
        krPFwarning("krPFfinishVRML", "krPFpopFileName( ) failed.");
    if (krPFpopKrUrlHash() != 0)
        krPFwarning("krPFfinishVRML", "krPFpopKrUrlHash( ) failed.");
    // The saved words pointed into the list just freed.
    parserState().savedHead = parserState().savedTail = nullptr;
    popReadState();
}

int krPFparseVRML(const char* fileName, KrWorld* world) {
    assert(fileName != nullptr && world != nullptr);
    if (krPFyyFopen(fileName) != 0) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgCannotOpenVrmlFile, fileName);
        // No state is released here; the caller's releaseSince finds it still held and releases
        // it.
        return -1;
    }
    // The list is cleared before reading and again after its ends are saved, so the list state
    // never holds this file's records once the parse returns.
    krPFclrVpNodeList();
    std::error_code sizeUnknown;
    const std::uintmax_t inputBytes = std::filesystem::file_size(fileName, sizeUnknown);
    // A file whose size cannot be read adds 0 to the walk budget.
    krPFgrowWalkBudget(sizeUnknown ? 0 : inputBytes);
    int result = krPFreadNode(krPEreadFile);
    krPFyyFclose();
    parserState().savedHead = krPFgetHeadVpNodeList();
    parserState().savedTail = krPFgetTailVpNodeList();
    krPFclrVpNodeList();

    if (result == kKinemationSwitch) {
        // Taken before krPFfinishVRML, because popping the read state loses it.
        KrUrlHash* entry = readState().urlEntry;
        krPFfinishVRML(parserState().savedTail);
        if (parseKinVRML(fileName, world) == 0) {
            result = kKinemationSwitch;
        } else {
            // The figure cannot be built: read the file as an ordinary world,
            // with its per-file state set up again for the traversal. The
            // model's own reading inside the figure may have cleared the
            // switch; in its file-named state the Info that named the motion
            // file is an ordinary Info, instead of starting the figure again.
            krPFclrWWWInline();
            krPFsetKinFlag(kKinemationFileNamed);
            // A null entry cannot be set up again, so the fallback reading fails with -1.
            // Otherwise the same file is parsed again, and that result is returned.
            result = entry != nullptr ? krPFinitVRML(entry, world) : -1;
            if (result == 0)
                result = krPFparseVRML(fileName, world);
        }
    } else if (result != 0) {
        // A failed parse releases its own state here; the entry points' releaseSince then does
        // nothing.
        krPFfinishVRML(parserState().savedTail);
    }
    // Runs on every path, including the figure and the fallback.
    krPFclrKinInfo();
    return result;
}

int krPFinitTraverseVRML(KrWorld* world) {
    return krPFsetDefaultBackground(world);
}

int krPFfinishTraverseVRML(KrWorld* world) {
    return krPFsetDefaultNavigationInfo(world);
}

int krPFWWWInlineVRML(int* more) {
    assert(more != nullptr);
    VpNodeList* head = krPFgetHeadVpNodeListWWWInline();
    VpNodeList* tail = krPFgetTailVpNodeListWWWInline();
    if (head == nullptr) {
        *more = 0;
        return 0;
    }
    *more = 1;
    // The queue is cleared before the records are read, so inlines queued by these readings form
    // the next round's list.
    krPFclrVpNodeListWWWInline();
    int result = 0;
    // The loop stops at the saved tail even if its next link is set, and stops at the first
    // failure. The list is freed from its tail either way.
    for (VpNodeList* record = head; record != nullptr && result == 0; record = record->next) {
        result = krPFparserWWWInline(record);
        if (record == tail)
            break;
    }
    krPFdeleteVpNodeListWWWInline(tail);
    return result;
}

VpNodeList* krPFgetHeadVpNodeListVRML() {
    // The word is returned and nulled in one step, so a second call gives null.
    return std::exchange(parserState().savedHead, nullptr);
}

VpNodeList* krPFgetTailVpNodeListVRML() {
    return std::exchange(parserState().savedTail, nullptr);
}

int krPFmakeItTopObjForKinVRML(const char* fileName) {
    // Taking the object clears the word. On failure the figure is deleted here, since nothing else
    // holds it.
    KrObj* object = std::exchange(parserState().kinemationObject, nullptr);
    assert(object != nullptr && fileName != nullptr);
    int result = krMakeItTopObj(object, fileName);
    if (result != 0) {
        krPFwarning("krPFmakeItTopObjForKinVRML", "krMakeItTopObj( ) failed.");
        krDeleteKrObj(object);
    }
    return result;
}

int krPFaddChildForKinVRML(KrObj* parent) {
    KrObj* object = std::exchange(parserState().kinemationObject, nullptr);
    assert(object != nullptr && parent != nullptr);
    int result = krAddChild(parent, object);
    if (result != 0) {
        krPFwarning("krPFaddChildForKinVRML", "krAddChild( ) failed.");
        krDeleteKrObj(object);
        return result;
    }
    result = invalidateChildWRT(parent);
    if (result != 0)
        krPFwarning("krPFaddChildForKinVRML", "invalidateChildWRT( ) failed.");
    return result;
}

// ---------------------------------------------------------------------------
// URL-cache entries of the files being read

int krPFaddKrUrlHash(KrUrlHash* entry) {
    UrlEntryStack& urlEntries = parserState().urlEntries;
    // While frozen, pushes are ignored and succeed; a null entry is refused only when not frozen.
    if (urlEntries.frozen)
        return 0;
    if (entry == nullptr)
        return -1;
    try {
        urlEntries.entries.push_back(entry);
    } catch (const std::bad_alloc&) {
        krPFwarning("krPFaddKrUrlHash", "cannot allocate memory for KrUrlHash list.");
        // Nothing is pushed on allocation failure, so the caller has nothing to pop.
        return -5;
    }
    return 0;
}

int krPFpopKrUrlHash() {
    UrlEntryStack& urlEntries = parserState().urlEntries;
    if (urlEntries.frozen || urlEntries.entries.empty())
        return 0;
    urlEntries.entries.pop_back();
    // The stack's memory is given back once it empties.
    if (urlEntries.entries.empty())
        urlEntries.entries.shrink_to_fit();
    return 0;
}

KrUrlHash* krPFgetKrUrlHash() {
    const std::vector<KrUrlHash*>& entries = parserState().urlEntries.entries;
    return entries.empty() ? nullptr : entries.back();
}

void krPFdelKrUrlHash() {
    std::vector<KrUrlHash*>& entries = parserState().urlEntries.entries;
    entries.clear();
    entries.shrink_to_fit();
}

int krPFcontrolKrUrlHash(KrUrlHash* entry) {
    if (entry != nullptr) {
        int result = krPFaddKrUrlHash(entry);
        // Frozen after the push so that the push itself counts. Thawing below comes before the pop
        // for the same reason.
        parserState().urlEntries.frozen = true;
        return result;
    }
    parserState().urlEntries.frozen = false;
    return krPFpopKrUrlHash();
}

KrUrlHash* krPFwwwLoadFile(const char* url) {
    // A null url is passed as an empty string. The current file's entry is given as the parent of
    // the URL.
    KrUrlHash* entry = krWwwLoadFile(url != nullptr ? url : "", krPFgetKrUrlHash());
    if (entry == nullptr)
        krPFwarning("krPFwwwLoadFile", "krWwwLoadFile( ) failed.");
    return entry;
}

int krPFabs2UrlFileName(const char** url, const char* fileName) {
    assert(url != nullptr && fileName != nullptr);
    *url = fileName;
    return 0;
}

void krPFsetBoundingCube(VpNodeList* record) {
    // Only objects already built get a cube, and only when bounding cubes are being computed.
    if (record != nullptr && record->obj != nullptr && computesBoundingCubes())
        krSetBoundingCube(record->obj);
}

int krPF1to2dumpSetMainDir() {
    // The main file is the first file name pushed, the bottom of the file-name stack.
    return noticeMainFile(krPFgetMainFileName());
}
