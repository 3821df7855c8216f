// The traversal that turns the parser-node list into the scene objects,
// leaves and VRML 2.0 nodes of the parser's world.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

struct KrNode;
struct KrRotateTrans;
struct KrRotateTrans2D;
struct KrSFRotation;
struct KrSFVec2f;
struct KrSFVec3f;
struct KrObj;
struct KrUrlHash;
struct KrWorld;
struct VpMFNode;
struct VpNodeList;
struct VpSFNode;

// Lets the record's trv slot build its part of the world and sets the
// record's next-after-subtree word. A USE met inside the traversal of its
// own definition is skipped with a warning.
int krPFtrvNode(VpNodeList* record);

// Every USE walks its definition's subtree again, so a chain of definitions
// that each use the one before twice doubles the work per line. The walk is
// bounded by a number of node visits that grows with the bytes read: reset
// at the start of a world, grown by each file read into it. Past the bound
// krPFtrvNode reports the file and line once and fails. The reset also
// forgets the state each definition of the last world was drawn under.
void krPFresetWalkBudget();
void krPFgrowWalkBudget(unsigned long long inputBytes);
// Counts what the walk of the list from head will visit, every USE and PROTO
// instance expanded, before anything is built: 0 when it fits in what is
// left of the budget, else -1 with the line at which the count passed it
// reported, so that a file whose sharing multiplies costs no more than its
// reading.
int planWalk(const VpNodeList* head);

// Forgets everything the walk keeps, the worlds and the settings below too,
// as at process start (tests).
void resetTraversal();

// The node visits every world may make whatever its size (about half a
// million, some gigabyte of scene objects): a program that must stay smaller
// (a fuzzer with a memory limit) lowers it. Takes effect at the next reset.
void setVisitsForAnyWorld(unsigned long long visits);

// With the switch on, a VRML 1.0 Separator whose records no later USE can
// reach is freed as soon as its objects are built (a definition once its
// last USE is traversed), so that a program that needs only the scene (the
// converter) never holds a large world's whole parse tree beside it. Off by
// default: the records stay until the reading ends, for whoever walks them
// after the traversal.
void setReleaseTraversedSeparators(bool on);

// The VRML 1.0 definitions a walk has entered and whose last USE is still to
// come, by the order in which they were entered.
struct OpenDefinitions {
    std::map<std::uint64_t, const VpNodeList*> byOrder;
    std::unordered_map<const VpNodeList*, std::uint64_t> order;
    std::uint64_t opened = 0;
};

// Each walk of a parser-node list keeps its own open definitions: a file
// read in the middle of a walk (an inline, a figure's model) has records of
// its own, and may be given the addresses of records freed before.
class ListWalkScope {
  public:
    ListWalkScope();
    ~ListWalkScope();
    ListWalkScope(const ListWalkScope&) = delete;
    ListWalkScope& operator=(const ListWalkScope&) = delete;

  private:
    OpenDefinitions saved_;
};

// With the switch off, the walk leaves the bounding cubes of the objects it
// builds to be computed when asked for (krGetBoundingCube) instead of as each
// object is finished; a cube a node gives itself (AmbientSound) is set either
// way. On by default.
void setComputeBoundingCubes(bool on);
bool computesBoundingCubes();

// The children of a VRML 1.0 group, inside the group's own element level.
int krPFtrvStacking10(VpNodeList* group);
// The node of a node-valued field, hung under the owner's object.
int krPFtrvStackingSFNodeMW(VpNodeList* owner, VpSFNode* value);

// The VRML 2.0 nodes a geometry traverses for its own use (its coordinates,
// colours, normals) leave the element stack with it, whatever road the
// traversal takes: the destructor pops each slot that a traverse() filled.
class PushedSlots {
  public:
    PushedSlots() = default;
    PushedSlots(const PushedSlots&) = delete;
    PushedSlots& operator=(const PushedSlots&) = delete;
    ~PushedSlots();
    // Traverses the node of the cell when there is one, stacking it on slot.
    int traverse(VpNodeList* record, VpSFNode* cell, int slot);

  private:
    std::vector<int> slots_;
};
int krPFtrvStackingMFNodeMW(VpNodeList* owner, VpMFNode* value);

// Switch a USE record for its DEF record around a traversal and back; the
// object built in between ends up on the USE record.
void krPFsavingVpNodeListUSE(VpNodeList** saved, VpNodeList** record);
void krPFrestoreVpNodeListUSE(VpNodeList** record, VpNodeList* saved);

// Creates the record's scene object in the parser world; 0 or negative.
int krPFnewKrObj(VpNodeList* record);
void krPFdelKrObjForItself(const char* functionName, KrObj** object);
void krPFdelKrObjForVpNodeList(const char* functionName, VpNodeList* record);

// What a traversal that has just made the record's object hands to it from
// the element stack; failures are only reported, under the caller's name.
// The VRML 1.0 extension nodes in force (Attributes, Script, SporadicTask,
// PeriodicTask, CalendarTask, EventHandler, in that order); 1 when an
// EventHandler asks for CREATE_NOTIFY, which the rest step passes on. The
// EventHandler's failure is reported under handlerCaller when one is given.
int applyExtensionsInForce(VpNodeList* record, const char* caller,
                           const char* handlerCaller = nullptr);
// The Kavo_Appearance in force, for a VRML 2.0 object.
void applyKavoAppearanceInForce(VpNodeList* record, const char* caller);

// Records a VRML 2.0 Transform's scale for the next VRML 2.0 object made.
void krPFsetScaleInTransform(const double scale[3]);

// The world objects are created in, and the world of the main file.
void krPFsetKrWorld(KrWorld* world);
KrWorld* krPFgetKrWorld();
void krPFsetMainKrWorld(KrWorld* world);
KrWorld* krPFgetMainKrWorld();
void krPFclrKrWorld();

int krPFsetKrAuthInfoInKrNode(KrNode* node, int source, unsigned long line, KrUrlHash* entry);

// Transform builders shared by the readers and the node field setters; each
// starts from the identity.
void krPFsetRTtranslation2D(const KrSFVec2f* vector, KrRotateTrans2D* out);
void krPFsetRTcenter2D(const KrSFVec2f* vector, KrRotateTrans2D* out);
void krPFsetRTrotation2D(double angle, KrRotateTrans2D* out);
void krPFsetRTscaleFactor2D(const KrSFVec2f* vector, KrRotateTrans2D* out);
void krPFsetKrRTForTranslation(const KrSFVec3f* vector, KrRotateTrans* out);
void krPFsetKrRTForRotation(const KrSFRotation* rotation, KrRotateTrans* out);
void krPFsetKrRTForScale(const KrSFVec3f* vector, KrSFVec3f* out);
void krPFsetKrRTMatForScale(const KrSFVec3f* vector, KrRotateTrans* out);
// The rotation that turns the local -Z axis to the direction.
void krPFsetKrRTForDirection(const KrSFVec3f* direction, KrRotateTrans* out);
