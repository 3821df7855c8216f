// A figure is built in three steps: the motion file is read into a body
// (nodes/kinemation_readers), the body's segments become a tree of scene
// objects along its joints, and each segment object gets its skin from the
// model, or a placeholder bone without one. The figure's objects carry the
// VRML 1.0 version code, so a writer of VRML 1.0 worlds takes them like the
// model's own objects.
#include "kinemation.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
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
// a zero texture point per corner the segment has.
int makeFaceBone(KrObj* bone, int corners, KrLeaf** out) {
    KrLeaf* leaf = krNewFaceLeaf();
    if (leaf == nullptr) {
        krError("MakeKinLeaf: Can't allocate face shape.");
        return -1;
    }
    auto* face = reinterpret_cast<KrFace*>(leaf);
    auto* vertices = allocZeroed<KrExtIndexedFaceSet>();
    if (vertices == nullptr || krGFinitMFVec3f(&vertices->vertices, 1) != 0 ||
        krGFinitMFInt32(&face->indexedVertex, 1) != 0) {
        if (vertices != nullptr)
            krGFclearMFVec3f(&vertices->vertices);
        krFree(vertices);
        krDeleteLeaf(leaf);
        krError("MakeKinLeaf: Can't allocate KrVec3.");
        return -5;
    }
    if (krRegisterObjExtension(bone, krIndexedFaceSetNode, vertices) != 0) {
        krGFclearMFVec3f(&vertices->vertices);
        krFree(vertices);
        krDeleteLeaf(leaf);
        krError("MakeKinLeaf: Can't allocate KrVec3.");
        return -5;
    }
    face->faceSet = vertices;
    KrMFVec2f& texturePoints = face->shape.texture.texCoord;
    krGFclearMFVec2f(&texturePoints);
    if (krGFinitMFVec2f(&texturePoints, corners) != 0) {
        krDeleteLeaf(leaf);
        krError("MakeKinLeaf: Can't allocate KrVec2 x num.");
        return -5;
    }
    *out = leaf;
    return 0;
}

int makeKinLeaf(const KrKinSegment* segment, KrObj* bone) {
    const int corners = 1 + siteCount(segment);
    KrLeaf* leaf = nullptr;
    if (corners == 1) {
        krError("MakeKinLeaf: Undefined 'no shape'.");
        return -1;
    }
    if (corners == 2) {
        leaf = krNewLineLeaf();
        if (leaf == nullptr) {
            krError("MakeKinLeaf: Can't allocate line shape.");
            return -1;
        }
    } else if (int result = makeFaceBone(bone, corners, &leaf); result != 0) {
        return result;
    }
    if (!setBoneMaterial(reinterpret_cast<KrShape*>(leaf)->material)) {
        krDeleteLeaf(leaf);
        krError("MakeKinLeaf: can not allocate memory for material's contents.");
        return -5;
    }
    krAddLeaf(bone, 0, leaf);
    krInvalidateBoundingCube(bone);
    return 0;
}

int makeBone(KrObj* segmentObject, const KrKinSegment* segment) {
    KrWorld* world = segmentObject->head.world;
    KrObj* bone = nullptr;
    if (krNewKrObj(world, &bone, 0) != 0 || bone == nullptr) {
        krError("MakeBone: krNewKrObj failed");
        return -1;
    }
    bone->head.vrmlVersion = krGEversionVRML10;
    if (krAddChild(segmentObject, bone) != 0) {
        krDeleteKrObj(bone);
        krError("MakeBone: krAddChild failed");
        return -1;
    }
    const std::string name = std::string(segmentObject->head.comment[1]) + ".bone";
    if (krNameObject(bone, name.c_str()) == nullptr) {
        krDeleteKrObj(bone);
        krError("MakeBone: memory allocation failed.");
        return -5;
    }
    if (makeKinLeaf(segment, bone) != 0) {
        krDeleteKrObj(bone);
        krError("MakeBone: MakeKinLeaf failed.");
        return -1;
    }
    return 0;
}

// The model's part named after the segment moves under the segment object,
// keeping its place in the world.
int makeSkin(KrObj* segmentObject, KrObj* model) {
    KrObj* named = krGetRelativeObjByNameRecursive(model, segmentObject->head.comment[1]);
    if (named == nullptr) {
        krError("MakeSkin: krGetObjByName failed.");
        return -1;
    }
    if (named->firstChild == nullptr) {
        krError("MakeSkin: incorrect structure in KrObj tree.");
        return -1;
    }
    KrObj* skin = named->firstChild->obj;
    const KrRotateTrans skinWorld = krGFgetWorldRT(skin);
    if (krCutOnlyKrObj(skin) != 0 || krAddChild(segmentObject, skin) != 0) {
        krError("MakeSkin: krAddChild failed.");
        return -1;
    }
    KrRotateTrans segmentInverse;
    krRTInverse(krGFgetWorldRT(segmentObject), segmentInverse);
    KrRotateTrans local;
    krRTMult(segmentInverse, skinWorld, local);
    krGFsetLocalRT(skin, local);
    invalidateChildWRT(segmentObject);
    krInvalidateBoundingCubeOnMove(skin);
    return 0;
}

int objectTreeRec(KrWorld* world, KrKinSegment* segment, KrObj* model, KrObj* parent,
                  KrObj** object);

// The segments hanging from the segment's sites, built under its object.
int buildChildren(KrWorld* world, const KrKinSegment* segment, KrObj* model, KrObj* object) {
    for (const KrKinSite* site = segment->sites; site != nullptr; site = site->next) {
        if (site->attach != 0 || site->partner == nullptr)
            continue;
        KrObj* child = nullptr;
        if (int result = objectTreeRec(world, site->partner->segment, model, object, &child);
            result != 0)
            return result;
    }
    return 0;
}

int objectTreeRec(KrWorld* world, KrKinSegment* segment, KrObj* model, KrObj* parent,
                  KrObj** object) {
    if (parent != nullptr) {
        *object = nullptr;
        if (krNewKrObj(world, object, 0) != 0 || *object == nullptr) {
            krError("krKinObjectTreeRec: krNewKrObj failed");
            return -1;
        }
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
    if (krNameObject(made, segment->name) == nullptr) {
        krError("krKinObjectTreeRec: memory allocation failed.");
        return fail(-1);
    }
    KrRotateTrans local;
    krRotateMult(segment->R1, segment->R2, local.m);
    local.t = segment->T;
    krGFsetLocalRT(made, local);
    krInvalidateBoundingCubeOnMove(made);
    if (parent != nullptr && krAddChild(parent, made) != 0) {
        krError("krKinObjctTreeRec: krAddChild failed");
        return fail(-1);
    }
    const int dressed = model != nullptr ? makeSkin(made, model) : makeBone(made, segment);
    if (dressed != 0) {
        krError("krKinObjectTreeRec: makeSkin failed.");
        return fail(dressed);
    }
    if (krRegisterObjExtension(made, krKinemationSegment, segment) != 0) {
        krError("krKinObjectTreeRec: krRegisterObjExtension failed");
        return fail(-1);
    }
    if (int result = buildChildren(world, segment, model, made); result != 0)
        return fail(result);
    return 0;
}

int objHierarchy(KrWorld* world, KrKinBody* body, KrObj* model, KrObj* root) {
    if (body->rootSegment == nullptr)
        return -1;
    KrObj* object = root;
    if (int result = objectTreeRec(world, body->rootSegment, model, nullptr, &object); result != 0)
        return result;
    if (krRegisterObjExtension(root, krKinemationBody, body) != 0) {
        krError("krKinObjHierarchy: krRegisterObjExtension failed");
        return -1;
    }
    auto* position = allocZeroed<KrKinPosition>();
    if (position == nullptr) {
        krDeleteObjExtension(root, krKinemationBody);
        krError("krKinObjHierarchy: krMalloc- KrKinPosition failed");
        return -1;
    }
    position->frame = -1;
    krRotateInverse(root->localTransform.m, position->rotation);
    if (krRegisterObjExtension(root, krKinemationPosition, position) != 0) {
        krFree(position);
        krDeleteObjExtension(root, krKinemationBody);
        krError("krKinObjHierarchy: krRegisterObjExtension failed");
        return -1;
    }
    return 0;
}

// The local file of url's entry, or false after the error report.
bool localFileOf(const char* url, KrUrlHash* parent, std::string* local) {
    KrUrlHash* entry = krWwwLoadFile(url, parent);
    const char* name = entry != nullptr ? krGetLocalFile(entry) : nullptr;
    if (name == nullptr) {
        krError("krKinNew: krWwwLoadFile failed.");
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
        krError("krKinNew: krWwwLoadFile failed.");
        return -1;
    }
    if (krNewKrObj(world, root, 1) != 0 || krNewKrObj(world, model, 0) != 0) {
        krError("krKinNew: krNewKrObj failed.");
        return -1;
    }
    if (krPFinKrObjVRML(entry, *model) != 0) {
        krError("krKinNew: krPFinKrObjVRML failed.");
        return -1;
    }
    if (krValidateChildWRT(*model) != 0) {
        krError("krKinNew: krValidateChildWRT failed.");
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

void skipRestOfLine(std::FILE* stream) {
    for (int c; (c = std::getc(stream)) != EOF && c != '\n';) {
    }
}

// The three sections of the motion file into the body.
int readMotion(const char* motionUrl, KrKinBody* body) {
    std::string local;
    if (!localFileOf(motionUrl, krUrlParentMainEntry(), &local))
        return -1;
    MotionFile file;
    // Only a plain file: a pipe would keep the reading waiting for a writer,
    // a device could feed it without end.
    std::error_code unknown;
    if (std::filesystem::is_regular_file(local, unknown))
        file.stream = std::fopen(local.c_str(), "rb");
    if (file.stream == nullptr) {
        krError("krKinNew: %s open failed.", local.c_str());
        return -1;
    }
    krInitTokenizer();
    if (krKinParseBody(file.stream, body) != 0) {
        krError("krKinNew: krKinParseBody failed.");
        return -1;
    }
    krInitTokenizer();
    if (krParseCapFile(file.stream, body) != 0) {
        krError("krKinNew: parseCapFile failed.");
        return -1;
    }
    skipRestOfLine(file.stream);
    if (krLineCount(file.stream, body) != 0) {
        krError("krKinNew: krLineCount failed.");
        return -1;
    }
    if (krLoadMov(file.stream, body) != 0) {
        krError("krKinNew: krLoadMov failed.");
        return -1;
    }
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
    krRotateMult(root->localTransform.m, position->rotation, unmoved);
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
    krTransAdd(root->localTransform.t, step, placed.t);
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
    FigureUnderConstruction figure(modelUrl != nullptr ? nullptr : *root);
    if (modelUrl != nullptr && readModel(world, modelUrl, &figure.ownRoot, &figure.model) != 0)
        return -1;
    if (figure.root() == nullptr)
        return -1;
    figure.body = krKinAllocBody();
    if (figure.body == nullptr) {
        krError("krKinNew: Can't allocate KrKinBody structure.\n");
        return -1;
    }
    if (readMotion(motionUrl, figure.body) != 0)
        return -1;
    if (objHierarchy(world, figure.body, figure.model, figure.root()) != 0) {
        krError("krKinNew: faild.");
        return -1;
    }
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
