// A figure is built in three steps: the motion file is read into a body
// (nodes/kinemation_readers), the body's segments become a tree of scene
// objects along its joints, and each segment object gets its skin from the
// model, or a placeholder bone without one. The figure's objects carry the
// VRML 1.0 version code, so a writer of VRML 1.0 worlds takes them like the
// model's own objects.
#include "kinemation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/text_keys.h"
#include "host/hooks.h"
#include "host/links.h"
#include "host/parser_services.h"
#include "host/url_cache.h"
#include "nodes/kinemation_readers.h"
#include "nodes/shape.h"
#include "scene/bounding_cube.h"
#include "scene/extension.h"
#include "scene/leaf.h"
#include "scene/names.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

namespace {

constexpr std::uint32_t kTableBuckets = 100;
constexpr int kFrameOutOfRange = -4;

// How a frame moves the whole figure: not at all, on, or back.
enum FrameMode { kStay = 0, kForward = 1, kBackward = 2 };

// --- Records -----------------------------------------------------------------

template <typename Record> Record* allocZeroed() {
    auto* record = static_cast<Record*>(krMalloc(sizeof(Record)));
    if (record != nullptr)
        std::memset(static_cast<void*>(record), 0, sizeof(Record));
    return record;
}

// Table visits go on while they return non-zero.
int freeSegmentEntry(void* value, void*) {
    krKinFreeSegment(static_cast<KrKinSegment*>(value));
    return 1;
}
int freeSiteEntry(void* value, void*) {
    krKinFreeSite(static_cast<KrKinSite*>(value));
    return 1;
}
int freeJointEntry(void* value, void*) {
    krKinFreeJoint(static_cast<KrKinJoint*>(value));
    return 1;
}

void freeTable(KrHash* table, KrHashVisit freeEntry) {
    if (table == nullptr)
        return;
    krIterateHash(table, freeEntry, nullptr);
    krDeleteHash(table);
}

// --- Object tree -------------------------------------------------------------

// The model's named objects, found in one walk: a search of the whole model
// per segment made a figure of many segments cost the square of their
// number.
class ModelParts {
  public:
    // The named objects in the order a depth-first search of the model meets
    // them (the model first, then each child's subtree in child order).
    explicit ModelParts(KrObj* model) : model_(model) {
        std::vector<KrObj*> pending{model};
        while (!pending.empty()) {
            KrObj* object = pending.back();
            pending.pop_back();
            if (const char* name = object->head.comment[1]; name != nullptr)
                byName_[name].objects.push_back(object);
            const std::size_t firstChild = pending.size();
            for (const KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next)
                if (cell->obj != nullptr)
                    pending.push_back(cell->obj);
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstChild), pending.end());
        }
    }

    // What a depth-first search of the model for the name gives now: the
    // first object so named that no skin has taken out of the model yet. A
    // part once taken out never comes back, so it is passed over for good.
    KrObj* find(const char* name) {
        const auto found = byName_.find(name);
        if (found == byName_.end())
            return nullptr;
        Candidates& candidates = found->second;
        for (; candidates.first < candidates.objects.size(); ++candidates.first)
            if (KrObj* object = candidates.objects[candidates.first]; insideModel(object))
                return object;
        return nullptr;
    }

  private:
    struct Candidates {
        std::vector<KrObj*> objects;
        std::size_t first = 0; // those before it left the model
    };

    // The parser's nesting bound keeps this walk short.
    bool insideModel(const KrObj* object) const {
        for (; object != nullptr; object = object->parent)
            if (object == model_)
                return true;
        return false;
    }

    KrObj* model_;
    TextMap<Candidates> byName_;
};

// The lines that follow a report on a motion file that cannot be had or read,
// or on a figure that cannot be built from it: where the VRML file named it.
std::string namingPlace(const KrKinNaming& naming) {
    if (naming.vrmlFile == nullptr)
        return {};
    return "\nline " + std::to_string(naming.line) +
           ": the motion file is named here.\nVRML file: " + naming.vrmlFile;
}

// What building a figure's objects needs besides the segment at hand.
struct FigureBuild {
    KrWorld* world;
    KrObj* model;       // null: every segment gets a bone
    ModelParts* parts;  // the model's parts, with a model
    const char* motion; // the motion file as named, for the reports
    KrKinNaming naming; // where the VRML file named it, for the reports
};

// Reports a failure of building the figure; -1, or the result given.
int figureFailure(const FigureBuild& build, const std::string& what, int result = -1) {
    krError("Kinemation figure of '%s': %s.%s", build.motion, what.c_str(),
            namingPlace(build.naming).c_str());
    return result;
}

std::string outOfMemory() {
    return "out of memory";
}

// Gives a figure object the VRML 1.0 grouping it stands for in the world,
// the way the parser marks the objects it reads (without a type name).
void makeSeparator(KrObj* object) {
    object->head.vrmlVersion = krGEversionVRML10;
    object->head.vrmlType = krGESeparator;
}

int siteCount(const KrKinSegment* segment) {
    int count = 0;
    for (const KrKinSite* site = segment->sites; site != nullptr; site = site->next)
        ++count;
    return count;
}

// One entry of the colour's list, replacing what the list held.
bool setOneColor(KrMFColor& list, KrSFColor color) {
    krGFclearMFColor(&list);
    if (krGFinitMFColor(&list, 1) != 0)
        return false;
    list.array[0] = color;
    return true;
}

bool setOneFloat(KrMFFloat& list, double value) {
    krGFclearMFFloat(&list);
    if (krGFinitMFFloat(&list, 1) != 0)
        return false;
    list.array[0] = value;
    return true;
}

bool setBoneMaterial(KrMaterial& material) {
    material.entryCount = 1;
    // The green of the ambient colour is 8.0, not 0.8: figures have always
    // shown their bones with it.
    return setOneColor(material.ambientColor, {0.2, 8.0, 0.2}) &&
           setOneColor(material.diffuseColor, {0, 1, 0}) &&
           setOneColor(material.specularColor, {0, 1, 0}) &&
           setOneColor(material.emissiveColor, {0, 0, 0}) && setOneFloat(material.shininess, 1.0) &&
           setOneFloat(material.transparency, 0.0) && setOneFloat(material.specularPower, 1.0);
}

// A face bone: one zero vertex in the object's vertex list, indexed once, and
// a zero texture point per corner the segment has. 0, or -1 or -5 unreported.
int makeFaceBone(KrObj* bone, int corners, KrLeaf** out) {
    KrLeaf* leaf = krNewFaceLeaf();
    if (leaf == nullptr)
        return -1;
    auto* face = reinterpret_cast<KrFace*>(leaf);
    auto* vertices = allocZeroed<KrExtIndexedFaceSet>();
    if (vertices == nullptr || krGFinitMFVec3f(&vertices->vertices, 1) != 0 ||
        krGFinitMFInt32(&face->indexedVertex, 1) != 0) {
        if (vertices != nullptr)
            krGFclearMFVec3f(&vertices->vertices);
        krFree(vertices);
        krDeleteLeaf(leaf);
        return -5;
    }
    if (krRegisterObjExtension(bone, krIndexedFaceSetNode, vertices) != 0) {
        krGFclearMFVec3f(&vertices->vertices);
        krFree(vertices);
        krDeleteLeaf(leaf);
        return -5;
    }
    face->faceSet = vertices;
    KrMFVec2f& texturePoints = face->shape.texture.edit().texCoord;
    krGFclearMFVec2f(&texturePoints);
    if (krGFinitMFVec2f(&texturePoints, corners) != 0) {
        krDeleteLeaf(leaf);
        return -5;
    }
    *out = leaf;
    return 0;
}

int makeKinLeaf(const FigureBuild& build, const KrKinSegment* segment, KrObj* bone) {
    const int corners = 1 + siteCount(segment);
    KrLeaf* leaf = nullptr;
    if (corners == 1)
        return figureFailure(build, "segment " + krKinQuotedWord(segment->name) +
                                        " has no site to shape its bone from");
    if (corners == 2) {
        leaf = krNewLineLeaf();
        if (leaf == nullptr)
            return figureFailure(build, outOfMemory());
    } else if (int result = makeFaceBone(bone, corners, &leaf); result != 0) {
        return figureFailure(build, outOfMemory(), result);
    }
    if (changeLeafMaterial(reinterpret_cast<KrShape*>(leaf)->material, [](KrMaterial& material) {
            return setBoneMaterial(material) ? 0 : -5;
        }) != 0) {
        krDeleteLeaf(leaf);
        return figureFailure(build, outOfMemory(), -5);
    }
    krAddLeaf(bone, 0, leaf);
    krInvalidateBoundingCube(bone);
    return 0;
}

int makeBone(const FigureBuild& build, KrObj* segmentObject, const KrKinSegment* segment) {
    KrWorld* world = segmentObject->head.world;
    KrObj* bone = nullptr;
    if (krNewKrObj(world, &bone, 0) != 0 || bone == nullptr)
        return figureFailure(build, "no object can be made for the bone of segment " +
                                        krKinQuotedWord(segment->name));
    bone->head.vrmlVersion = krGEversionVRML10;
    if (krAddChild(segmentObject, bone) != 0) {
        krDeleteKrObj(bone);
        return figureFailure(build, outOfMemory());
    }
    const std::string name = std::string(segmentObject->head.comment[1]) + ".bone";
    if (krNameObject(bone, name.c_str()) == nullptr) {
        krDeleteKrObj(bone);
        return figureFailure(build, outOfMemory(), -5);
    }
    if (int result = makeKinLeaf(build, segment, bone); result != 0) {
        krDeleteKrObj(bone);
        return result;
    }
    return 0;
}

// The model's part named after the segment moves under the segment object,
// keeping its place in the world.
int makeSkin(const FigureBuild& build, KrObj* segmentObject) {
    const char* segmentName = segmentObject->head.comment[1];
    KrObj* named = build.parts->find(segmentName);
    if (named == nullptr)
        return figureFailure(build, "the model has no part named " + krKinQuotedWord(segmentName) +
                                        " for that segment");
    if (named->firstChild == nullptr)
        return figureFailure(build, "the model's part " + krKinQuotedWord(segmentName) +
                                        " holds nothing to move with its segment");
    KrObj* skin = named->firstChild->obj;
    const KrRotateTrans skinWorld = krGFgetWorldRT(skin);
    if (krCutOnlyKrObj(skin) != 0 || krAddChild(segmentObject, skin) != 0)
        return figureFailure(build, "the model's part " + krKinQuotedWord(segmentName) +
                                        " cannot move to its segment");
    KrRotateTrans segmentInverse;
    krRTInverse(krGFgetWorldRT(segmentObject), segmentInverse);
    KrRotateTrans local;
    krRTMult(segmentInverse, skinWorld, local);
    krGFsetLocalRT(skin, local);
    invalidateChildWRT(segmentObject);
    krInvalidateBoundingCubeOnMove(skin);
    return 0;
}

int objectTreeRec(const FigureBuild& build, KrKinSegment* segment, KrObj* parent, KrObj** object);

// The segments hanging from the segment's sites, built under its object.
int buildChildren(const FigureBuild& build, const KrKinSegment* segment, KrObj* object) {
    for (const KrKinSite* site = segment->sites; site != nullptr; site = site->next) {
        if (site->attach != 0 || site->partner == nullptr)
            continue;
        KrObj* child = nullptr;
        if (int result = objectTreeRec(build, site->partner->segment, object, &child); result != 0)
            return result;
    }
    return 0;
}

int objectTreeRec(const FigureBuild& build, KrKinSegment* segment, KrObj* parent, KrObj** object) {
    if (parent != nullptr) {
        *object = nullptr;
        if (krNewKrObj(build.world, object, 0) != 0 || *object == nullptr)
            return figureFailure(build, "no object can be made for segment " +
                                            krKinQuotedWord(segment->name));
    }
    KrObj* made = *object;
    // A new object goes with its subtree when anything fails; what was given
    // to the root is taken back by krKinNew.
    const auto fail = [made, parent](int result) {
        if (parent != nullptr)
            krDeleteKrObj(made);
        return result;
    };
    makeSeparator(made);
    if (krNameObject(made, segment->name) == nullptr)
        return fail(figureFailure(build, outOfMemory()));
    KrRotateTrans local;
    krRotateMult(segment->R1, segment->R2, local.m);
    local.t = segment->T;
    krGFsetLocalRT(made, local);
    krInvalidateBoundingCubeOnMove(made);
    if (parent != nullptr && krAddChild(parent, made) != 0)
        return fail(figureFailure(build, outOfMemory()));
    if (int dressed =
            build.model != nullptr ? makeSkin(build, made) : makeBone(build, made, segment);
        dressed != 0)
        return fail(dressed);
    if (krRegisterObjExtension(made, krKinemationSegment, segment) != 0)
        return fail(figureFailure(build, outOfMemory()));
    if (int result = buildChildren(build, segment, made); result != 0)
        return fail(result);
    return 0;
}

int objHierarchy(const FigureBuild& build, KrKinBody* body, KrObj* root) {
    if (body->rootSegment == nullptr)
        return figureFailure(build, "the body has no root segment");
    KrObj* object = root;
    if (int result = objectTreeRec(build, body->rootSegment, nullptr, &object); result != 0)
        return result;
    if (krRegisterObjExtension(root, krKinemationBody, body) != 0)
        return figureFailure(build, outOfMemory());
    auto* position = allocZeroed<KrKinPosition>();
    if (position == nullptr) {
        krDeleteObjExtension(root, krKinemationBody);
        return figureFailure(build, outOfMemory());
    }
    position->frame = -1;
    krRotateInverse(root->placement.get().localTransform.m, position->rotation);
    if (krRegisterObjExtension(root, krKinemationPosition, position) != 0) {
        krFree(position);
        krDeleteObjExtension(root, krKinemationBody);
        return figureFailure(build, outOfMemory());
    }
    return 0;
}

// The local file of the motion file's entry, or false after the error report.
bool localMotionFile(const char* url, const KrKinNaming& naming, std::string* local) {
    KrUrlHash* entry = krWwwLoadFile(url, krUrlParentMainEntry());
    const char* name = entry != nullptr ? krGetLocalFile(entry) : nullptr;
    if (name == nullptr) {
        krError("Kinemation motion file '%s' cannot be found.%s", url, namingPlace(naming).c_str());
        return false;
    }
    *local = name;
    return true;
}

// Reads the model file under a new model object; the figure's root is made
// beside it.
int readModel(KrWorld* world, const char* modelUrl, KrObj** root, KrObj** model) {
    // The model is the input file itself, named by its own absolute path.
    KrUrlHash* entry = krWwwLoadFile(modelUrl, krUrlParentAbsolute());
    if (entry == nullptr || krGetLocalFile(entry) == nullptr) {
        krError("Kinemation model '%s' cannot be found.", modelUrl);
        return -1;
    }
    if (krNewKrObj(world, root, 1) != 0 || krNewKrObj(world, model, 0) != 0) {
        krError("Kinemation model '%s': no object can be made for its figure.", modelUrl);
        return -1;
    }
    if (krPFinKrObjVRML(entry, *model) != 0) {
        krError("Kinemation model '%s' cannot be read.", modelUrl);
        return -1;
    }
    if (krValidateChildWRT(*model) != 0) {
        krError("Kinemation model '%s': its parts cannot be placed.", modelUrl);
        return -1;
    }
    return 0;
}

struct MotionFile {
    std::FILE* stream = nullptr;
    ~MotionFile() {
        if (stream != nullptr)
            std::fclose(stream);
    }
};

// The input names its motion file, so only a regular file in the input's
// folder or below it is read: /proc/kmsg, a pipe or a device would keep the
// reading waiting forever, and nothing else of the machine is the input's to
// read. Opened without waiting, then looked at as opened, so that what is
// read is what was checked.
std::FILE* openMotionFile(const std::string& local) {
    namespace fs = std::filesystem;
    KrWorld* world = krGetCurrentWorld();
    const char* input =
        world != nullptr && world->mainEntry != nullptr ? krGetUrl(world->mainEntry) : nullptr;
    std::error_code error;
    const fs::path folder =
        input != nullptr ? fs::weakly_canonical(fs::path(input).parent_path(), error) : fs::path();
    const fs::path file = fs::weakly_canonical(local, error);
    const fs::path below = file.lexically_relative(folder);
    if (error || folder.empty() || below.empty() || *below.begin() == "..") {
        errno = 0;
        return nullptr;
    }
    const int descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        fcntl(descriptor, F_SETFL, O_RDONLY) != 0) {
        close(descriptor);
        errno = 0;
        return nullptr;
    }
    std::FILE* stream = fdopen(descriptor, "rb");
    if (stream == nullptr)
        close(descriptor);
    return stream;
}

void skipRestOfLine(std::FILE* stream) {
    for (int c; (c = std::getc(stream)) != EOF && c != '\n';) {
    }
}

// Reports why the motion file was refused: its name, where and what, and
// where the VRML file named it.
int motionFailure(const std::string& local, const KrKinNaming& naming) {
    const std::string& why = krKinReadingFailure();
    const long line = krKinReadingFailureLine();
    const std::string place = line > 0 ? "line " + std::to_string(line) : "at its end";
    krError("Kinemation motion file '%s', %s: %s.%s", local.c_str(), place.c_str(),
            why.empty() ? "it cannot be read" : why.c_str(), namingPlace(naming).c_str());
    return -1;
}

// The three sections of the motion file into the body.
int readMotion(const char* motionUrl, const KrKinNaming& naming, KrKinBody* body) {
    std::string local;
    if (!localMotionFile(motionUrl, naming, &local))
        return -1;
    MotionFile file;
    errno = 0;
    file.stream = openMotionFile(local);
    const int reason = file.stream == nullptr ? errno : 0;
    if (file.stream == nullptr) {
        krError("Kinemation motion file '%s' cannot be opened: %s.%s", local.c_str(),
                reason != 0 ? std::strerror(reason)
                            : "it is no plain file in the input's folder or below it",
                namingPlace(naming).c_str());
        return -1;
    }
    krInitTokenizer();
    if (krKinParseBody(file.stream, body) != 0)
        return motionFailure(local, naming);
    krInitTokenizer();
    if (krParseCapFile(file.stream, body) != 0)
        return motionFailure(local, naming);
    skipRestOfLine(file.stream);
    if (krLineCount(file.stream, body) != 0 || krLoadMov(file.stream, body) != 0)
        return motionFailure(local, naming);
    return 0;
}

// --- Frames ------------------------------------------------------------------

bool bodyAndPosition(KrObj* root, const char* who, KrKinBody** body, KrKinPosition** position) {
    *body = root != nullptr ? static_cast<KrKinBody*>(krGetObjExtension(root, krKinemationBody))
                            : nullptr;
    if (*body == nullptr) {
        krError("%s: cannot get kinemation body.", who);
        return false;
    }
    *position = static_cast<KrKinPosition*>(krGetObjExtension(root, krKinemationPosition));
    if (*position == nullptr) {
        krError("%s: cannot get kinemation position.", who);
        return false;
    }
    return true;
}

int objMoveRecursive(KrObj* object, int frame) {
    const auto* segment =
        static_cast<const KrKinSegment*>(krGetObjExtension(object, krKinemationSegment));
    if (segment == nullptr)
        return 0; // a skin or a bone: it moves with its segment
    KrMatrix3 turn;
    krRotateMult(segment->R1, segment->motion[frame], turn);
    krRotateMult2(segment->R2, turn);
    if (krObjectRotate(object, turn, krObjectFrame, 0) != 0) {
        krError("krKinObjMoveRecursive: krOjbectRotate failed.");
        return -1;
    }
    for (KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next)
        if (int result = objMoveRecursive(cell->obj, frame); result != 0)
            return result;
    return 0;
}

int kinSetFrame(KrObj* root, int frame, FrameMode mode, const char* who) {
    KrKinBody* body = nullptr;
    KrKinPosition* position = nullptr;
    if (!bodyAndPosition(root, who, &body, &position))
        return -1;
    if (frame < 0 || frame >= body->frameCount || body->frameRotations == nullptr ||
        body->rootSegment == nullptr) {
        krError("KinSetFrame: out of range (max_frame = %d)", body->frameCount);
        return kFrameOutOfRange;
    }
    position->frame = frame;
    // The root's orientation without the motion of the last frame.
    KrMatrix3 unmoved;
    krRotateMult(root->placement.get().localTransform.m, position->rotation, unmoved);
    KrMatrix3 motion;
    krRotateMult(body->frameRotations[frame], body->rootSegment->R2, motion);
    krRotateInverse(motion, position->rotation);
    KrMatrix3 turned;
    krRotateMult(unmoved, motion, turned);
    KrVec3 step{0, 0, 0};
    if (mode != kStay) {
        krMultTransRotate(unmoved, body->frameTranslations[frame], step);
        if (mode == kBackward)
            krTransInverse1(step);
    }
    KrRotateTrans placed;
    std::memcpy(placed.m, turned, sizeof(KrMatrix3));
    krTransAdd(root->placement.get().localTransform.t, step, placed.t);
    if (krObjectRotateTrans(root, placed, krObjectFrame, 0) != 0) {
        krError("KinSetFrame: krObjectRotateTrans failed.");
        return -1;
    }
    for (KrChildList* cell = root->firstChild; cell != nullptr; cell = cell->next)
        if (int result = objMoveRecursive(cell->obj, frame); result != 0)
            return result;
    return 0;
}

} // namespace

// --- Records -----------------------------------------------------------------

KrKinBody* krKinAllocBody() {
    auto* body = allocZeroed<KrKinBody>();
    if (body == nullptr)
        return nullptr;
    krRTIdentity(body->xfm);
    if (krNewHash(kTableBuckets, &body->segments, &krStringHash) != 0 ||
        krNewHash(kTableBuckets, &body->sites, &krStringHash) != 0 ||
        krNewHash(kTableBuckets, &body->joints, &krStringHash) != 0) {
        krKinFreeBody(body);
        return nullptr;
    }
    return body;
}

void krKinFreeBody(KrKinBody* body) {
    if (body == nullptr)
        return;
    freeTable(body->segments, &freeSegmentEntry);
    freeTable(body->sites, &freeSiteEntry);
    freeTable(body->joints, &freeJointEntry);
    krFree(body->frameRotations);
    krFree(body->frameTranslations);
    krFree(body->name);
    krFree(body);
}

KrKinSegment* krKinAllocSegment() {
    auto* segment = allocZeroed<KrKinSegment>();
    if (segment != nullptr) {
        krRotateIdentity(segment->R1);
        krRotateIdentity(segment->R2);
    }
    return segment;
}

void krKinFreeSegment(KrKinSegment* segment) {
    if (segment == nullptr)
        return;
    krFree(segment->motion);
    krFree(segment->name);
    krFree(segment);
}

KrKinSite* krKinAllocSite() {
    return allocZeroed<KrKinSite>();
}

void krKinFreeSite(KrKinSite* site) {
    if (site == nullptr)
        return;
    krFree(site->name);
    krFree(site);
}

KrKinJoint* krKinAllocJoint() {
    return allocZeroed<KrKinJoint>();
}

void krKinFreeJoint(KrKinJoint* joint) {
    if (joint == nullptr)
        return;
    krFree(joint->name);
    krFree(joint);
}

// --- Figures -----------------------------------------------------------------

namespace {

// What a figure under construction holds. Unless it is finished, everything
// goes again: when a step fails and its report returns, and when a report
// that ends the run unwinds instead (a host that keeps running after it).
class FigureUnderConstruction {
  public:
    explicit FigureUnderConstruction(KrObj* callerRoot)
        : callerRoot_(callerRoot),
          callerLastChild_(callerRoot != nullptr ? callerRoot->lastChild : nullptr),
          callerHadSegment_(callerRoot != nullptr &&
                            krGetObjExtension(callerRoot, krKinemationSegment) != nullptr) {}
    ~FigureUnderConstruction() {
        if (finished_)
            return;
        krKinFreeBody(body);
        krDeleteKrObj(model);
        krDeleteKrObj(ownRoot);
        if (callerRoot_ != nullptr)
            takeBackChildren();
    }
    FigureUnderConstruction(const FigureUnderConstruction&) = delete;
    FigureUnderConstruction& operator=(const FigureUnderConstruction&) = delete;

    KrObj* root() const { return ownRoot != nullptr ? ownRoot : callerRoot_; }
    void finish() {
        // What the skins left of the model is no part of the figure.
        krDeleteKrObj(model);
        finished_ = true;
    }

    KrObj* model = nullptr;
    KrObj* ownRoot = nullptr;
    KrKinBody* body = nullptr;

  private:
    // The caller's root keeps only the children and extensions it came with.
    void takeBackChildren() {
        if (!callerHadSegment_)
            krDeleteObjExtension(callerRoot_, krKinemationSegment);
        KrChildList* cell =
            callerLastChild_ != nullptr ? callerLastChild_->next : callerRoot_->firstChild;
        while (cell != nullptr) {
            KrObj* added = cell->obj;
            cell = cell->next;
            krDeleteKrObj(added);
        }
    }

    KrObj* callerRoot_;
    KrChildList* callerLastChild_;
    bool callerHadSegment_;
    bool finished_ = false;
};

} // namespace

int krKinNew(KrWorld* world, const char* motionUrl, const char* modelUrl, KrObj** root) {
    return krKinNewNamed(world, motionUrl, modelUrl, KrKinNaming{}, root);
}

int krKinNewNamed(KrWorld* world, const char* motionUrl, const char* modelUrl,
                  const KrKinNaming& naming, KrObj** root) {
    FigureUnderConstruction figure(modelUrl != nullptr ? nullptr : *root);
    if (modelUrl != nullptr && readModel(world, modelUrl, &figure.ownRoot, &figure.model) != 0)
        return -1;
    if (figure.root() == nullptr)
        return -1;
    figure.body = krKinAllocBody();
    if (figure.body == nullptr) {
        krError("Kinemation motion file '%s': out of memory.", motionUrl);
        return -1;
    }
    if (readMotion(motionUrl, naming, figure.body) != 0)
        return -1;
    std::optional<ModelParts> parts;
    if (figure.model != nullptr)
        parts.emplace(figure.model);
    const FigureBuild build{world, figure.model, parts ? &*parts : nullptr, motionUrl, naming};
    if (objHierarchy(build, figure.body, figure.root()) != 0)
        return -1;
    figure.finish();
    *root = figure.root();
    return 0;
}

int krKinNewTorvanSpecial(KrWorld* world, const char* motionUrl, const char* modelUrl,
                          KrObj** root) {
    KrObj* object = nullptr;
    if (modelUrl == nullptr && krNewKrObj(world, &object, 1) != 0)
        return -1;
    if (int result = krKinNew(world, motionUrl, modelUrl, &object); result != 0) {
        if (modelUrl == nullptr)
            krDeleteKrObj(object);
        return result;
    }
    *root = object;
    krConstructPartInViewer(object);
    return krMakeItTopObj(object, modelUrl != nullptr ? modelUrl : motionUrl);
}

int krKinDelete(KrObj* root) {
    if (root == nullptr)
        return -1;
    krKinFreeBody(static_cast<KrKinBody*>(krGetObjExtension(root, krKinemationBody)));
    krFree(krGetObjExtension(root, krKinemationPosition));
    krDeleteObjExtension(root, krKinemationBody);
    krDeleteObjExtension(root, krKinemationPosition);
    return 0;
}

int krKinSetFrame(KrObj* root, int frame) {
    return kinSetFrame(root, frame, kStay, "KinSetFrame");
}

int krKinNextPosture(KrObj* root) {
    KrKinBody* body = nullptr;
    KrKinPosition* position = nullptr;
    if (!bodyAndPosition(root, "krKinSetFrame", &body, &position))
        return -1;
    const int next = position->frame + 1 < body->frameCount ? position->frame + 1 : 0;
    return kinSetFrame(root, next, kForward, "krKinSetFrame");
}

int krKinPrevPosture(KrObj* root) {
    KrKinBody* body = nullptr;
    KrKinPosition* position = nullptr;
    if (!bodyAndPosition(root, "krKinSetFrame", &body, &position))
        return -1;
    const int previous = position->frame > 0 ? position->frame - 1 : body->frameCount - 1;
    return kinSetFrame(root, previous, kBackward, "krKinSetFrame");
}

int krKinGetCurrentFrameNo(KrObj* root, int* frame) {
    KrKinBody* body = nullptr;
    KrKinPosition* position = nullptr;
    if (!bodyAndPosition(root, "krKinGetBodyAndPos", &body, &position))
        return -1;
    *frame = position->frame;
    return 0;
}

int krKinGetMaxFrameNo(KrObj* root, int* count) {
    KrKinBody* body = nullptr;
    KrKinPosition* position = nullptr;
    if (!bodyAndPosition(root, "krKinGetBodyAndPos", &body, &position))
        return -1;
    *count = body->frameCount;
    return 0;
}

void krKinPrintSegmentTree(const KrKinSegment* segment, int depth) {
    if (segment == nullptr)
        return;
    std::printf("%*s%s\n", depth, "", segment->name);
    for (const KrKinSite* site = segment->sites; site != nullptr; site = site->next)
        if (site->partner != nullptr)
            krKinPrintSegmentTree(site->partner->segment, depth + 1);
}
