#include "traversal.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/matrix_reduce.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/rotate_trans.h"
#include "bindable_readers.h"
#include "dispatch.h"
#include "element_stack.h"
#include "expanded_size.h"
#include "keywords.h"
#include "node_list.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "readers/appearance_readers.h"
#include "readers/extension_readers.h"
#include "readers/grouping_readers.h"
#include "readers/script_readers.h"
#include "readers/transform_readers.h"
#include "scene/names.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/transform_builders.h"
#include "scene/world_settings.h"
#include "value_readers.h"
#include "writer_notices.h"

namespace {

constexpr int kAuthorFromArguments = 33;

// --- What the walk keeps ---------------------------------------------------------------

// Node visits every world may make whatever its size, and those each input
// byte adds. A record takes at least a few bytes ("Cube{}"), so an ordinary
// file stays far below the bound; sharing by USE may multiply a small file
// many times over (a hall of thousands of chairs, each of a few nodes) up to
// the part every world may have, about a gigabyte of scene objects.
constexpr unsigned long long kVisitsPerInputByte = 8;
constexpr unsigned long long kVisitsForAnyWorld = 1ULL << 19;

// What the program that takes the scene needs of the walk beyond its objects.
struct WalkNeeds {
    bool releaseSeparators = false;
    bool boundingCubes = true;
    unsigned long long visitsForAnyWorld = kVisitsForAnyWorld;
};

struct PendingScale {
    bool recorded = false;
    double factor[3] = {1, 1, 1};
};

// The property slots whose records decide how a VRML 1.0 subtree is drawn:
// everything in force but the transforms, which a USE's own place gives.
constexpr int kDrawingStateSlots[] = {
    krPEelementAttributes,         krPEelementCalendarTask,
    krPEelementCoordinate3,        krPEelementEventHandler,
    krPEelementFontStyle,          krPEelementMaterialBinding,
    krPEelementMaterial,           krPEelementMovie2,
    krPEelementNormalBinding,      krPEelementNormal,
    krPEelementPeriodicTask,       krPEelementScript,
    krPEelementShapeHints,         krPEelementSporadicTask,
    krPEelementTexture2,           krPEelementTexture2Transform,
    krPEelementTextureCoordinate2, krPEelementTransparentTexture2,
};
using DrawingState = std::array<const VpNodeList*, std::size(kDrawingStateSlots)>;

// The state in force where each VRML 1.0 definition that a USE names was
// first traversed, and how many USE traversals are under way: the records
// of a definition traversed again for a USE are no first traversal.
//
// Also the definitions of the list being walked whose last USE is still to
// come, by the order of their first traversal: a definition opened after
// another may hold a USE of it and traverse it again while it is open. A
// definition inside one that is used again is never entered: its records
// stay as long as the enclosing ones.
struct UseStates {
    std::unordered_map<const VpNodeList*, DrawingState> atDefinition;
    int borrowsUnderWay = 0;
    OpenDefinitions open;
};

// Every object takes the local transform in force, and most of them (each
// group at a level without a Transform of its own) take the identity. Its
// decomposition into translation, rotation and scale depends only on the
// object's center and scale orientation, so the last one is remembered for
// the next object with the same two, bit for bit.
struct IdentityDecomposition {
    bool known = false;
    double center[3];
    double scaleOrientation[4];
    double translation[3];
    double rotation[4];
    double scale[3];
};

struct WalkBudget {
    unsigned long long allowed = kVisitsForAnyWorld;
    unsigned long long planned = 0; // counted on the records before their walks
    unsigned long long used = 0;    // visits made
    bool reported = false;
};

// Everything the walk keeps between the records it visits, for as long as
// the process runs: the worlds it builds in, what the program asked of it,
// the records under way and the bookkeeping of the world being walked.
struct Traversal {
    KrWorld* parserWorld = nullptr;
    KrWorld* mainWorld = nullptr;
    WalkNeeds walkNeeds;
    PendingScale pendingScale;
    // The records whose traversal is under way, innermost last. A USE of one
    // of them would build its own subtree inside itself without end.
    std::vector<const VpNodeList*> traversing;
    // For each krPFtrvStacking10 under way, innermost last: whether a
    // Separator among the group's descendants had to keep its records, so
    // the group's own records must stay too. lastGroupKept is the value of
    // the group that just finished.
    std::vector<bool> keptBelow;
    bool lastGroupKept = false;
    UseStates useStates;
    IdentityDecomposition identityDecomposition;
    WalkBudget walkBudget;
};

Traversal& traversal() {
    static Traversal state;
    return state;
}

bool isBeingTraversed(const VpNodeList* record) {
    const std::vector<const VpNodeList*>& traversing = traversal().traversing;
    return std::find(traversing.begin(), traversing.end(), record) != traversing.end();
}

bool refersToRecordUnderWay(const VpNodeList* record) {
    return record->kind == krPEnodeUSE && record->defRecord != nullptr &&
           isBeingTraversed(record->defRecord);
}

// VRML 1.0 nodes whose records nothing reads once the Separator holding them
// is traversed: what they put in force ends with the Separator, the objects
// and leaves keep copies of their values, and the writer reads the scene only.
bool isPlainVrml10Type(int type) {
    switch (type) {
    case krGESeparator:
    case krGETransform:
    case krGETranslation:
    case krGERotation:
    case krGEScale:
    case krGEMatrixTransform:
    case krGEMaterial:
    case krGEMaterialBinding:
    case krGENormalBinding:
    case krGENormal:
    case krGECoordinate:
    case krGEShapeHints:
    case krGETextureCoordinate:
    case krGECube:
    case krGESphere:
    case krGECone:
    case krGECylinder:
    case krGEIndexedFaceSet:
    case krGEIndexedLineSet:
    case krGEPointSet:
        return true;
    default:
        return false;
    }
}

// A DEF with a USE after it is traversed again for every USE, with all that
// is inside it.
bool insideDefinitionUsedAgain() {
    const std::vector<const VpNodeList*>& traversing = traversal().traversing;
    return std::any_of(traversing.begin(), traversing.end(), [](const VpNodeList* record) {
        return record->kind == krPEnodeDEF && record->lastUse != nullptr;
    });
}

// Whether the records first..following, a Separator's whole subtree, are
// plain VRML 1.0 nodes that nothing reads once they are traversed. The
// Separator itself may be a definition whose last USE is done.
bool holdsOnlyPlainRecords(VpNodeList* first, VpNodeList* following, bool lastUseDone) {
    for (VpNodeList* record = first; record != following; record = record->next) {
        if (record == nullptr || (record != first && record->indent <= first->indent))
            return false;
        const bool usedAgain = record->kind == krPEnodeDEF && record->lastUse != nullptr &&
                               !(lastUseDone && record == first);
        if (record->version != krGEversionVRML10 || !isPlainVrml10Type(record->type) ||
            record->leaves != nullptr || record->mwNode != nullptr || record->kind > krPEnodeUSE ||
            usedAgain)
            return false;
    }
    return true;
}

// A USE record may go once no definition names it as its last USE: one
// whose definition is gone, or that a later USE follows.
bool definitionForgetsUse(const VpNodeList* use) {
    return use->defRecord == nullptr || use->defRecord->lastUse != use;
}

// Frees a Separator child as soon as it is traversed, when none of its
// records can be read again: a large world then never holds its whole parse
// tree beside its scene. A USE child's record is the whole of it; what it
// traversed belongs to its definition. True when the records are gone.
bool releaseTraversedSeparator(VpNodeList* child, VpNodeList* following, bool keptInside) {
    if (!traversal().walkNeeds.releaseSeparators || following == nullptr ||
        child->prev == nullptr || insideDefinitionUsedAgain())
        return false;
    const bool ownRecordsDone =
        child->kind == krPEnodeUSE ? definitionForgetsUse(child) : !keptInside;
    if (!ownRecordsDone || !holdsOnlyPlainRecords(child, following, false))
        return false;
    releaseRecords(child, following);
    return true;
}

void skipSelfReference(VpNodeList* record) {
    krPFwarning("krPFtrvNode", "line %lu: USE '%s' inside its own definition, ignored.",
                record->line, record->defName != nullptr ? record->defName : "");
    record->nextAfterSubtree = record->next;
    record->obj = nullptr;
}

// A definition reached again while its own traversal is under way: a USE
// inside it led to a definition that holds it. Traversing it again would give
// the one record two objects at once; it is skipped like a USE of its own
// definition, with everything inside it.
bool isDefinitionUnderWay(const VpNodeList* record) {
    return record->kind == krPEnodeDEF && isBeingTraversed(record);
}

void skipRecordUnderWay(VpNodeList* record) {
    krPFwarning("krPFtrvNode", "line %lu: USE '%s' inside its own definition, ignored.",
                record->line, record->defName != nullptr ? record->defName : "");
    VpNodeList* after = record->next;
    while (after != nullptr && after->indent > record->indent)
        after = after->next;
    if (record->lastOfSubtree != nullptr)
        after = record->lastOfSubtree->next;
    record->nextAfterSubtree = after;
}

// The object of a child just traversed, unless the child was skipped because
// its traversal is under way further out: its object is still being built
// there and belongs to the enclosing traversal.
KrObj* objectToAttach(const VpNodeList* child) {
    return isDefinitionUnderWay(child) ? nullptr : child->obj;
}

const char* nodeTypeName(const VpNodeList* record) {
    if (record->type == 0 && record->protoName != nullptr)
        return record->protoName;
    const char* name = krVRMLType2Str(record->type);
    return name != nullptr ? name : "";
}

// Runs the trv slot with the record marked as under way.
int traverseWithSlot(VpNodeList* record) {
    const VpNodeReader* row = krPFnodeReader(record->type);
    if (row == nullptr || row->traverse == nullptr) {
        record->nextAfterSubtree = record->next;
        return 0;
    }
    traversal().traversing.push_back(record);
    const unsigned long failuresBefore = krPFfailureReports();
    int result = row->traverse(record);
    traversal().traversing.pop_back();
    // A node that fails without a word would end the conversion unexplained.
    if (result != 0 && krPFfailureReports() == failuresBefore)
        krPFerror("krPFtrvNode", "line %lu: the '%s' node cannot be converted here.", record->line,
                  nodeTypeName(record));
    return result;
}

void setNextAfterNodeFields(VpNodeList* record) {
    record->nextAfterSubtree =
        record->lastOfSubtree != nullptr ? record->lastOfSubtree->next : record->next;
}

// --- The state a USE draws under -----------------------------------------------------

DrawingState drawingStateInForce() {
    DrawingState state{};
    for (std::size_t i = 0; i < state.size(); ++i)
        state[i] = recordInForce(kDrawingStateSlots[i]);
    return state;
}

bool isVrml10DefinitionUsedAgain(const VpNodeList* record) {
    return record->kind == krPEnodeDEF && record->lastUse != nullptr &&
           record->version == krGEversionVRML10;
}

void rememberDefinitionState(const VpNodeList* record) {
    UseStates& useStates = traversal().useStates;
    if (useStates.borrowsUnderWay != 0 || !isVrml10DefinitionUsedAgain(record))
        return;
    useStates.atDefinition.insert_or_assign(record, drawingStateInForce());
    OpenDefinitions& open = useStates.open;
    if (insideDefinitionUsedAgain() || open.order.contains(record))
        return;
    const std::uint64_t order = ++open.opened;
    open.order.emplace(record, order);
    open.byOrder.emplace(order, record);
}

// Whether nothing can traverse the definition again once its last USE is
// done: it was entered, and every definition entered after it is closed.
bool lastTraversalOf(const VpNodeList* definition) {
    const OpenDefinitions& open = traversal().useStates.open;
    const auto entered = open.order.find(definition);
    return entered != open.order.end() && open.byOrder.rbegin()->first == entered->second;
}

void closeDefinition(const VpNodeList* definition) {
    OpenDefinitions& open = traversal().useStates.open;
    const auto entered = open.order.find(definition);
    if (entered == open.order.end())
        return;
    open.byOrder.erase(entered->second);
    open.order.erase(entered);
}

// A VRML 1.0 Separator definition kept for its USEs goes as soon as its last
// USE is traversed, when nothing can traverse it again: a world that names
// many of its parts again then holds no more of its parse tree than one that
// does not.
void releaseAfterLastUse(VpNodeList* use) {
    VpNodeList* definition = use->defRecord;
    if (definition->lastUse != use)
        return;
    const bool last = lastTraversalOf(definition);
    closeDefinition(definition);
    if (!last || !traversal().walkNeeds.releaseSeparators || definition->type != krGESeparator ||
        definition->prev == nullptr || insideDefinitionUsedAgain())
        return;
    VpNodeList* following = definition->next;
    while (following != nullptr && following->indent > definition->indent)
        following = following->next;
    if (following == nullptr || !holdsOnlyPlainRecords(definition, following, true))
        return;
    traversal().useStates.atDefinition.erase(definition);
    use->defRecord = nullptr;
    releaseRecords(definition, following);
}

std::size_t stateIndexOf(int slot) {
    return static_cast<std::size_t>(
        std::find(std::begin(kDrawingStateSlots), std::end(kDrawingStateSlots), slot) -
        std::begin(kDrawingStateSlots));
}

// A used shape shares only its geometry: the writer gives it the appearance
// of its own place. Its textures never matter, nor does its material unless
// a binding spreads the material's colours over the geometry.
bool writtenWithTheUse(int slot, const DrawingState& here, const DrawingState& there) {
    const std::size_t binding = stateIndexOf(krPEelementMaterialBinding);
    switch (slot) {
    case krPEelementTexture2:
    case krPEelementTexture2Transform:
    case krPEelementTransparentTexture2:
    case krPEelementMovie2:
        return true;
    case krPEelementMaterial:
        return here[binding] == nullptr && there[binding] == nullptr;
    default:
        return false;
    }
}

// VRML 2.0 shares a used node with the properties of its definition; VRML
// 1.0 draws the copy with those in force where the USE stands. The writer
// hears of every USE whose state differs, or whose definition's is unknown.
bool drawnUnderOtherState(const VpNodeList* use) {
    const UseStates& useStates = traversal().useStates;
    const auto known = useStates.atDefinition.find(use->defRecord);
    if (known == useStates.atDefinition.end())
        return true;
    const DrawingState here = drawingStateInForce();
    const DrawingState& there = known->second;
    const bool shape = isVrml10ShapeType(use->defRecord->type);
    for (std::size_t i = 0; i < here.size(); ++i)
        if (here[i] != there[i] &&
            !(shape && writtenWithTheUse(kDrawingStateSlots[i], here, there)))
            return true;
    return false;
}

// Switches a borrowed USE for its DEF record for as long as it lives.
class BorrowedUse {
  public:
    explicit BorrowedUse(VpNodeList*& record) : record_(record) {
        if (krPFisUseVpNodeList(record) && record->defRecord != nullptr) {
            krPFsavingVpNodeListUSE(&saved_, &record_);
            ++traversal().useStates.borrowsUnderWay;
        }
    }
    ~BorrowedUse() {
        if (saved_ == nullptr)
            return;
        --traversal().useStates.borrowsUnderWay;
        krPFrestoreVpNodeListUSE(&record_, saved_);
    }
    BorrowedUse(const BorrowedUse&) = delete;
    BorrowedUse& operator=(const BorrowedUse&) = delete;

  private:
    VpNodeList*& record_;
    VpNodeList* saved_ = nullptr;
};

const KrRotateTrans* currentTransform(int slot) {
    return static_cast<const KrRotateTrans*>(krPFgetDataInVpElement(slot));
}

int openGroupState(const VpNodeList* group) {
    if (group->type == krGEGroup)
        return 0;
    if (group->type != krGETransformSeparator)
        return krPFaddStackVpElement(0);
    const KrRotateTrans* world = currentTransform(krPEelementWorldRT);
    KrRotateTrans enclosingWorld{};
    krRTIdentity(enclosingWorld);
    if (world != nullptr)
        enclosingWorld = *world;
    if (int result = krPFaddKrRotateTrans(krPEelementLocalRT); result != 0)
        return result;
    if (int result = krPFaddKrRotateTrans(krPEelementWorldRT); result != 0) {
        krPFpopVpElement(krPEelementLocalRT);
        return result;
    }
    *static_cast<KrRotateTrans*>(krPFgetDataInVpElement(krPEelementWorldRT)) = enclosingWorld;
    return 0;
}

int closeGroupState(const VpNodeList* group) {
    if (group->type == krGEGroup)
        return 0;
    if (group->type != krGETransformSeparator)
        return krPFpopStackVpElement();
    krPFpopVpElement(krPEelementWorldRT);
    krPFpopVpElement(krPEelementLocalRT);
    return 0;
}

// Hangs a child's object under its parent's; on failure the child's object
// is deleted.
int addChildObject(const char* functionName, KrObj* parent, VpNodeList* child) {
    if (int result = krAddChild(parent, child->obj); result != 0) {
        krPFwarning(functionName, "krAddChild( ) failed.");
        krPFdelKrObjForVpNodeList(functionName, child);
        return result;
    }
    return 0;
}

// Only the scale field: the field setter would rebuild the local and world
// transforms from the fields and lose the ones in force on the element stack.
void giveScale(KrObj* object, KrSFVec3f scale) {
    krPFjudgeScale(&scale);
    const double factor[3] = {scale.x, scale.y, scale.z};
    krSetObjPlacement(object, &KrObjPlacement::scale, factor);
}

void takePendingScale(KrObj* object) {
    PendingScale& pendingScale = traversal().pendingScale;
    if (!pendingScale.recorded)
        return;
    giveScale(object,
              KrSFVec3f{pendingScale.factor[0], pendingScale.factor[1], pendingScale.factor[2]});
    pendingScale = PendingScale{};
}

// A VRML 1.0 object's transforms hold every Scale and Transform in force
// at its level already; a VRML 2.0 object takes its Transform's scale.
void takeScale(KrObj* object, const VpNodeList* record) {
    if (record->version != krGEversionVRML10)
        takePendingScale(object);
}

bool isLight(int type) {
    return type == krGEDirectionalLight || type == krGEPointLight || type == krGESpotLight;
}

void giveLightItsCube(KrObj* object) {
    boundingCube& cube = object->boundingCube.edit();
    for (int axis = 0; axis < 3; ++axis) {
        cube.local_min[axis] = cube.p_local_min[axis] = -0.5;
        cube.local_max[axis] = cube.p_local_max[axis] = 0.5;
    }
    object->obj_flags |= KR_OBJ_LOCAL_CUBE_VALID | KR_OBJ_HAS_BOUNDING_CUBE;
}

template <typename Array> bool sameBits(const Array& a, const Array& b) {
    return std::memcmp(a, b, sizeof(Array)) == 0;
}

template <typename Array> void copyArray(Array& to, const Array& from) {
    std::memcpy(to, from, sizeof(Array));
}

// Most objects of a large world are placed by the identity: writing it must
// leave them without a placement part of their own.
bool isIdentity(const KrRotateTrans& rt) {
    KrRotateTrans identity{};
    krRTIdentity(identity);
    return std::memcmp(&rt, &identity, sizeof(KrRotateTrans)) == 0;
}

void setLocalTransform(KrObj* object, const KrRotateTrans& local) {
    if (!isIdentity(local)) {
        krGFsetLocalRT(object, local);
        return;
    }
    IdentityDecomposition& known = traversal().identityDecomposition;
    if (const KrObjPlacement& before = object->placement.get();
        known.known && sameBits(known.center, before.center) &&
        sameBits(known.scaleOrientation, before.scaleOrientation)) {
        krSetObjPlacement(object, &KrObjPlacement::translation, known.translation);
        krSetObjPlacement(object, &KrObjPlacement::rotation, known.rotation);
        krSetObjPlacement(object, &KrObjPlacement::scale, known.scale);
        krSetObjPlacement(object, &KrObjPlacement::localTransform, local);
        return;
    }
    krGFsetLocalRT(object, local);
    // A matrix refused as invalid leaves the fields as they were (and warns
    // each time): only a decomposition that was made is remembered.
    const KrObjPlacement& placed = object->placement.get();
    const double* o = placed.scaleOrientation;
    known.known = krGFInspectRTMatrix(local.m, KrSFRotation{o[0], o[1], o[2], o[3]}) == 1;
    copyArray(known.center, placed.center);
    copyArray(known.scaleOrientation, placed.scaleOrientation);
    copyArray(known.translation, placed.translation);
    copyArray(known.rotation, placed.rotation);
    copyArray(known.scale, placed.scale);
}

int nameObject(KrObj* object, const VpNodeList* record) {
    char* name = nullptr;
    if (krPFstrdupDEF(&name, record->defName) != 0) {
        krPFwarning("krPFnewKrObj", "cannot allocate memory for DEF name.");
        return -5;
    }
    krFree(object->head.comment[1]);
    object->head.comment[1] = name;
    if (name[0] == '\0')
        return 0;
    int registered = krGFregisterNodeName(&object->head);
    if (registered != 0 && registered != -1)
        krPFwarning("krPFnewKrObj", "krGFregisterNodeName( ) failed.");
    return 0;
}

// World settings from Info nodes read their numbers with the parser's own
// converters (message 127) and resolve URLs against the file being read.
int readSettingDouble(const char* text, double* value) {
    return krPFatoiFloat(text, value);
}

int readSettingInt32(const char* text, int32_t* value) {
    return krPFatoiInt32(text, value);
}

KrUrlHash* loadSettingUrl(const char* url) {
    return krPFwwwLoadFile(url);
}

// The Background reader must not overwrite a type an Info has given.
void keepBackgroundTextureType() {
    krPFsetBoolBackgroundTextureType(1);
}

// A number outside what its setting allows is refused like text that is no
// number at all.
void refuseSettingValue(const char*) {
    krPFmessage(__LINE__, __FILE__, 0, kMsgCannotConvertText);
}

constexpr KrTravInfoReaders kParserSettingReaders{readSettingDouble, readSettingInt32,
                                                  loadSettingUrl, keepBackgroundTextureType,
                                                  refuseSettingValue};

void reportOverBudget(const VpNodeList* statement) {
    WalkBudget& walkBudget = traversal().walkBudget;
    if (walkBudget.reported)
        return;
    walkBudget.reported = true;
    krPFerror("krPFtrvNode",
              "line %lu: the scene grows beyond %llu nodes, out of proportion to the size "
              "of the file (USE inside USE?); the file is not converted.",
              statement->line, walkBudget.allowed);
}

// The count made before the walk is the bound that matters; this one holds
// the walk itself to the budget whatever road it takes.
bool overWalkBudget(const VpNodeList* record) {
    Traversal& walk = traversal();
    if (++walk.walkBudget.used <= walk.walkBudget.allowed)
        return false;
    // The statement of the file whose walk is under way, not a node deep
    // inside some USE of it.
    reportOverBudget(walk.traversing.empty() ? record : walk.traversing.front());
    return true;
}

void warnFailed(const char* caller, const char* function, int result) {
    if (result != 0)
        krPFwarning(caller, "%s( ) failed.", function);
}

} // namespace

// --- The walk -----------------------------------------------------------------------

void setReleaseTraversedSeparators(bool on) {
    traversal().walkNeeds.releaseSeparators = on;
}

void setComputeBoundingCubes(bool on) {
    traversal().walkNeeds.boundingCubes = on;
}

bool computesBoundingCubes() {
    return traversal().walkNeeds.boundingCubes;
}

void setVisitsForAnyWorld(unsigned long long visits) {
    traversal().walkNeeds.visitsForAnyWorld = visits;
}

ListWalkScope::ListWalkScope() {
    std::swap(saved_, traversal().useStates.open);
}

ListWalkScope::~ListWalkScope() {
    std::swap(saved_, traversal().useStates.open);
}

void resetTraversal() {
    traversal() = Traversal{};
}

void krPFresetWalkBudget() {
    Traversal& walk = traversal();
    walk.walkBudget = WalkBudget{};
    walk.walkBudget.allowed = walk.walkNeeds.visitsForAnyWorld;
    walk.useStates = UseStates{};
}

int planWalk(const VpNodeList* head) {
    WalkBudget& walkBudget = traversal().walkBudget;
    const unsigned long long left =
        walkBudget.allowed - std::min(walkBudget.planned, walkBudget.allowed);
    const ExpandedSize size = expandedSize(head, left);
    if (size.crossing != nullptr) {
        reportOverBudget(size.crossing);
        return -1;
    }
    walkBudget.planned += size.nodes;
    return 0;
}

void krPFgrowWalkBudget(unsigned long long inputBytes) {
    WalkBudget& walkBudget = traversal().walkBudget;
    const unsigned long long most = ~0ULL / 2;
    const unsigned long long grown = inputBytes > most / kVisitsPerInputByte
                                         ? most
                                         : walkBudget.allowed + inputBytes * kVisitsPerInputByte;
    walkBudget.allowed = std::min(grown, most);
}

int krPFtrvNode(VpNodeList* record) {
    assert(record != nullptr);
    if (overWalkBudget(record))
        return -1;
    if (refersToRecordUnderWay(record)) {
        skipSelfReference(record);
        return 0;
    }
    if (isDefinitionUnderWay(record)) {
        skipRecordUnderWay(record);
        return 0;
    }
    // A record inside a definition used again is traversed once per use. An
    // object from an earlier traversal already hangs in the tree; a traversal
    // that makes none (a face set without coordinates in this place) must not
    // hand that one on, or it would hang under two parents.
    if (record->kind != krPEnodeUSE)
        record->obj = nullptr;
    rememberDefinitionState(record);
    const bool vrml10Use = record->version == krGEversionVRML10 && krPFisUseVpNodeList(record) &&
                           record->defRecord != nullptr;
    const bool otherState = vrml10Use && drawnUnderOtherState(record);
    int result = 0;
    {
        BorrowedUse borrowed(record);
        result = traverseWithSlot(record);
    }
    if (result == 0 && otherState && record->obj != nullptr)
        krPF1to2dumpSetUseUnderOtherState(record->obj);
    if (result == 0 && vrml10Use)
        releaseAfterLastUse(record);
    return result;
}

void krPFsavingVpNodeListUSE(VpNodeList** saved, VpNodeList** record) {
    VpNodeList* use = *record;
    VpNodeList* definition = use->defRecord;
    *saved = use;
    if (definition->obj != nullptr)
        definition->obj->head.carriedWord = kDefMark;
    std::swap(use->parent, definition->parent);
    use->obj = definition->obj;
    definition->obj = nullptr;
    *record = definition;
}

void krPFrestoreVpNodeListUSE(VpNodeList** record, VpNodeList* saved) {
    VpNodeList* definition = *record;
    VpNodeList* use = saved;
    use->nextAfterSubtree = use->next;
    std::swap(use->mwNode, definition->mwNode);
    std::swap(use->obj, definition->obj);
    std::swap(use->parent, definition->parent);
    if (use->obj != nullptr)
        use->obj->head.carriedWord = kUseMark;
    *record = use;
}

namespace {

// A VRML 1.0 Switch or LOD picks a child by its place among all its
// children, so a child that makes no object (a property node, a node left
// out) keeps its place as an empty Group object.
bool picksChildByPlace(const VpNodeList* group) {
    return group->version == krGEversionVRML10 &&
           (group->type == krGESwitch || group->type == krGELOD);
}

constexpr int32_t kEveryChildShown = -3;

// A VRML 1.0 Switch or LOD shows one of its children (a Switch with
// whichChild -3 all of them in turn, like a Group), yet every child is
// written so that a browser may switch. Each child is converted from the
// state in force before the group, in a level of its own, and only what the
// child shown changes stays in force after the group, as where the file is
// read as it stands. Which level an LOD shows depends on where the viewer
// stands, so, as after a Separator, nothing of an LOD stays in force.
struct ShownChoice {
    bool levelPerChild = false;
    bool everyChild = false;
    int place = -1; // the child shown, counted among all the children
    bool taken = false;
    LevelChanges changes{};
};

ShownChoice shownChoice(const VpNodeList* group) {
    ShownChoice shown;
    if (!picksChildByPlace(group))
        return shown;
    if (group->type == krGESwitch) {
        const auto* fields = static_cast<const VpSwitch*>(group->nodeData);
        const int32_t which = fields != nullptr ? fields->whichChoice : -1;
        if (which == kEveryChildShown) {
            shown.everyChild = true;
            return shown;
        }
        shown.place = which;
    }
    shown.levelPerChild = true;
    return shown;
}

int traverseChoice(VpNodeList* child, int place, ShownChoice& shown) {
    if (!shown.levelPerChild)
        return krPFtrvNode(child);
    ScopedLevel level;
    if (int result = level.open(); result != 0)
        return result;
    const int result = krPFtrvNode(child);
    if (result == 0 && place == shown.place) {
        shown.changes = takeLevelChanges();
        shown.taken = true;
    }
    return result;
}

int addPlaceKeeper(KrObj* parent) {
    KrObj* keeper = nullptr;
    if (int result = krNewKrObj(krPFgetKrWorld(), &keeper, 0); result != 0) {
        krPFwarning("krPFtrvStacking10", "krNewKrObj( ) failed.");
        return result;
    }
    keeper->head.vrmlType = krGEGroup;
    keeper->head.vrmlVersion = krGEversionVRML10;
    if (int result = krAddChild(parent, keeper); result != 0) {
        krPFwarning("krPFtrvStacking10", "krAddChild( ) failed.");
        krPFdelKrObjForItself("krPFtrvStacking10", &keeper);
        return result;
    }
    return 0;
}

} // namespace

int krPFtrvStacking10(VpNodeList* group) {
    assert(group != nullptr);
    BorrowedUse borrowed(group);
    ShownChoice shown = shownChoice(group);
    if (int result = shown.levelPerChild ? 0 : openGroupState(group); result != 0)
        return result;
    int result = 0;
    Traversal& walk = traversal();
    walk.keptBelow.push_back(false);
    VpNodeList* child = group->next;
    for (int place = 0; child != nullptr && child->indent > group->indent; ++place) {
        walk.lastGroupKept = false;
        result = traverseChoice(child, place, shown);
        if (result != 0)
            break;
        if (group->obj != nullptr && objectToAttach(child) != nullptr) {
            result = addChildObject("krPFtrvStacking10", group->obj, child);
            if (result != 0)
                break;
        } else if (group->obj != nullptr && picksChildByPlace(group)) {
            if (result = addPlaceKeeper(group->obj); result != 0)
                break;
        }
        VpNodeList* following = child->nextAfterSubtree;
        if (child->type == krGESeparator && child->version == krGEversionVRML10 &&
            !releaseTraversedSeparator(child, following, walk.lastGroupKept))
            walk.keptBelow.back() = true;
        child = following;
    }
    walk.lastGroupKept = walk.keptBelow.back();
    walk.keptBelow.pop_back();
    if (shown.everyChild && result == 0) {
        shown.changes = takeLevelChanges();
        shown.taken = true;
    }
    if (!shown.levelPerChild && closeGroupState(group) != 0 && result == 0)
        result = -1;
    if (result == 0 && shown.taken)
        result = putLevelChangesInForce(shown.changes);
    if (result == 0 && group->kind != krPEnodeUSE)
        group->nextAfterSubtree = child;
    return result;
}

int krPFtrvStackingSFNodeMW(VpNodeList* owner, VpSFNode* value) {
    assert(owner != nullptr && value != nullptr);
    VpNodeList* child = value->first;
    if (child == nullptr) {
        setNextAfterNodeFields(owner);
        return 0;
    }
    int result = 0;
    {
        BorrowedUse borrowedOwner(owner);
        result = krPFtrvNode(child);
    }
    if (result != 0)
        return result;
    if (objectToAttach(child) != nullptr) {
        if (owner->obj == nullptr) {
            owner->obj = child->obj;
        } else if (int added = addChildObject("krPFtrvStackingSFNodeMW", owner->obj, child);
                   added != 0) {
            return added;
        }
    }
    setNextAfterNodeFields(owner);
    return 0;
}

int krPFtrvStackingMFNodeMW(VpNodeList* owner, VpMFNode* value) {
    assert(owner != nullptr && value != nullptr);
    for (int i = 0; i < value->count; ++i)
        if (int result = krPFtrvStackingSFNodeMW(owner, &value->nodes[i]); result != 0)
            return result;
    setNextAfterNodeFields(owner);
    return 0;
}

// --- Scene objects ---------------------------------------------------------------------

int krPFnewKrObj(VpNodeList* record) {
    assert(record != nullptr);
    record->obj = nullptr;
    KrObj* object = nullptr;
    int idRequest = record->version == krGEversionVRML10 ? krPFgetAssignIdInAttributes() : 0;
    if (int result = krNewKrObj(krPFgetKrWorld(), &object, idRequest); result != 0) {
        krPFwarning("krPFnewKrObj", "krNewKrObj( ) failed.");
        return result;
    }
    if (const KrRotateTrans* world = currentTransform(krPEelementWorldRT); world != nullptr)
        krGFsetWorldRT(object, *world);
    krPFsetScaleOrientationAndCenter(object, record);
    if (const KrRotateTrans* local = currentTransform(krPEelementLocalRT); local != nullptr)
        setLocalTransform(object, *local);
    object->head.vrmlType = record->type;
    object->head.vrmlVersion = record->version;
    object->obj_flags |= KR_OBJ_WORLD_TRANSFORM_VALID;
    takeScale(object, record);
    if (isLight(record->type))
        giveLightItsCube(object);
    if (int result = nameObject(object, record); result != 0) {
        krPFdelKrObjForItself("krPFnewKrObj", &object);
        return result;
    }
    record->obj = object;
    return 0;
}

void krPFdelKrObjForItself(const char* functionName, KrObj** object) {
    if (object == nullptr || *object == nullptr)
        return;
    if (krDeleteKrObj(*object) != 0)
        krPFwarning(functionName, "krDeleteKrObj( ) failed.");
    *object = nullptr;
}

void krPFdelKrObjForVpNodeList(const char* functionName, VpNodeList* record) {
    assert(record != nullptr);
    krPFdelKrObjForItself(functionName, &record->obj);
}

void krPFsetScaleInTransform(const double scale[3]) {
    if (scale[0] == 1.0 && scale[1] == 1.0 && scale[2] == 1.0)
        return;
    PendingScale& pendingScale = traversal().pendingScale;
    pendingScale.recorded = true;
    std::copy(scale, scale + 3, pendingScale.factor);
}

// --- State in force handed to a new object -------------------------------------------

int applyExtensionsInForce(VpNodeList* record, const char* caller, const char* handlerCaller) {
    warnFailed(caller, "krPFsetKrAttributes", krPFsetKrAttributes(record));
    warnFailed(caller, "krPFsetKrScript", krPFsetKrScript(record));
    warnFailed(caller, "krPFsetKrSporadicTask", krPFsetKrSporadicTask(record));
    warnFailed(caller, "krPFsetKrPeriodicTask", krPFsetKrPeriodicTask(record));
    warnFailed(caller, "krPFsetKrCalendarTask", krPFsetKrCalendarTask(record));
    int createNotify = 0;
    warnFailed(handlerCaller != nullptr ? handlerCaller : caller, "krPFsetKrEventHandler",
               krPFsetKrEventHandler(record, &createNotify));
    return createNotify;
}

void applyKavoAppearanceInForce(VpNodeList* record, const char* caller) {
    warnFailed(caller, "krPFsetKrKavoAppearance", krPFsetKrKavoAppearance(record));
}

// --- Worlds and authoring information ---------------------------------------------------

void krPFsetKrWorld(KrWorld* world) {
    traversal().parserWorld = world;
    krSetTravInfoReaders(world != nullptr ? &kParserSettingReaders : nullptr);
}

KrWorld* krPFgetKrWorld() {
    return traversal().parserWorld;
}

void krPFsetMainKrWorld(KrWorld* world) {
    traversal().mainWorld = world;
}

KrWorld* krPFgetMainKrWorld() {
    return traversal().mainWorld;
}

void krPFclrKrWorld() {
    krPFsetKrWorld(nullptr);
}

int krPFsetKrAuthInfoInKrNode(KrNode* node, int source, unsigned long line, KrUrlHash* entry) {
    if (node == nullptr)
        return 0;
    if (source != kAuthorFromArguments) {
        const auto* record = static_cast<const VpNodeList*>(krPFgetDataInVpElement(source));
        if (record == nullptr || source < krPEelementAttributes)
            return 0;
        line = record->line;
        entry = krPFgetKrUrlHash();
    }
    node->authSource = reinterpret_cast<void*>(static_cast<uintptr_t>(line));
    node->authUrlEntry = entry;
    return 0;
}

// --- Transform builders -------------------------------------------------------------------

// The 2D and direction builders live in the scene library; these take the
// parser's value records.
void krPFsetRTtranslation2D(const KrSFVec2f* vector, KrRotateTrans2D* out) {
    const double value[2] = {vector->x, vector->y};
    krPFsetRTtranslation2D(value, *out);
}

void krPFsetRTcenter2D(const KrSFVec2f* vector, KrRotateTrans2D* out) {
    const double value[2] = {vector->x, vector->y};
    krPFsetRTcenter2D(value, *out);
}

void krPFsetRTrotation2D(double angle, KrRotateTrans2D* out) {
    krPFsetRTrotation2D(angle, *out);
}

void krPFsetRTscaleFactor2D(const KrSFVec2f* vector, KrRotateTrans2D* out) {
    const double value[2] = {vector->x, vector->y};
    krPFsetRTscaleFactor2D(value, *out);
}

void krPFsetKrRTForTranslation(const KrSFVec3f* vector, KrRotateTrans* out) {
    krRTIdentity(*out);
    out->t = *vector;
}

void krPFsetKrRTForRotation(const KrSFRotation* rotation, KrRotateTrans* out) {
    krRTIdentity(*out);
    double length = std::sqrt(rotation->x * rotation->x + rotation->y * rotation->y +
                              rotation->z * rotation->z);
    if (length == 0.0)
        return;
    KrVec3 axis{rotation->x / length, rotation->y / length, rotation->z / length};
    krAxisRot2Rotate(axis, rotation->angle, out->m);
}

void krPFsetKrRTForScale(const KrSFVec3f* vector, KrSFVec3f* out) {
    *out = *vector;
}

void krPFsetKrRTMatForScale(const KrSFVec3f* vector, KrRotateTrans* out) {
    krRTIdentity(*out);
    out->m[0][0] = vector->x;
    out->m[1][1] = vector->y;
    out->m[2][2] = vector->z;
}

void krPFsetKrRTForDirection(const KrSFVec3f* direction, KrRotateTrans* out) {
    const double value[3] = {direction->x, direction->y, direction->z};
    krPFsetKrRTForDirection(value, *out);
}

// --- Slots a geometry stacked for itself -----------------------------------------------

PushedSlots::~PushedSlots() {
    for (auto slot = slots_.rbegin(); slot != slots_.rend(); ++slot)
        if (krPFgetDataInVpElement(*slot) != nullptr)
            krPFpopVpElement(*slot);
}

int PushedSlots::traverse(VpNodeList* record, VpSFNode* cell, int slot) {
    if (cell->count < 1 || cell->first == nullptr)
        return 0;
    const void* before = krPFgetDataInVpElement(slot);
    const int result = krPFtrvStackingSFNodeMW(record, cell);
    if (krPFgetDataInVpElement(slot) != before)
        slots_.push_back(slot);
    return result;
}
