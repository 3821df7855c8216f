// The traversal of a node that becomes one scene object of its own, holding
// the leaves its newLeaf slot makes and placed by its setRT slot: the lights
// and the cameras.
#pragma once

struct KrRotateTrans;
struct VpNodeList;

enum class ObjectMaking {
    Vrml10, // the VRML 1.0 extension nodes in force go to the object
    Vrml2,  // the Kavo_Appearance in force goes to the object
};

// Builds the record's object and leaves and runs the rest step of the chosen
// way; a leaf or attachment that fails only warns under functionName. 0, or
// the failure of the object or of the rest step (the object is then deleted).
// A non-zero objectType replaces the object's VRML type code; a failed
// Kavo_Appearance is reported under appearanceCaller when one is given.
int traverseLeafObject(const char* functionName, VpNodeList* record, ObjectMaking way,
                       int objectType = 0, const char* appearanceCaller = nullptr);

// Puts the placement before what the record's object already has, in its
// world and in its local transform.
void placeLeafObject(const VpNodeList* record, const KrRotateTrans& placement);
