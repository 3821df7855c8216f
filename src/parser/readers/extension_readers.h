// The VRML 1.0 extension nodes (Attributes, EventHandler, PeriodicTask,
// SporadicTask, CalendarTask): property nodes whose entries the next scene
// object consumes. Every VRML 1.0 reader that makes an object calls these
// attachers right after creating it.
#pragma once

#include <cstdint>

struct VpNodeList;

struct VpEventHandler {
    char* filename;
    uint32_t eventType; // event-type bit mask
    char* userData;
    char* function;
    char* actionObject;
    int32_t scriptType;
};

struct VpPeriodicTask {
    char* filename;
    int32_t millisecond;
    char* userData;
    char* function;
    int32_t scriptType;
};

// A SporadicTask has the fields of a PeriodicTask and runs once.
using VpSporadicTask = VpPeriodicTask;

struct VpCalendarTask {
    char* filename;
    char* date;
    char* userData;
    char* function;
    int32_t scriptType;
};

struct VpAttributes {
    int32_t visible;
    int32_t grasp;
    int32_t solid;
    int32_t collision;
    int32_t mobile;
    int32_t backface;
    int32_t gouraud;
    int32_t assignId;
    int32_t dblside;
    int32_t sprite;
    char* comment;
};

// Each takes the record whose scene object has just been made and consumes
// the entries of its slot that it applies.

// Flags and comment of the Attributes in force go to the object and its
// shape leaves; that one entry is popped. 0.
int krPFsetKrAttributes(VpNodeList* record);
// assignId of the Attributes in force, 0 when none: the id request of the
// next object.
int krPFgetAssignIdInAttributes();
// Every EventHandler in force is added to the object. createNotify becomes
// 1 when one of them takes CREATE_NOTIFY. 0, or -1 when one is refused
// (that one and those under it stay in force).
int krPFsetKrEventHandler(VpNodeList* record, int* createNotify);
// Every PeriodicTask (SporadicTask) in force becomes a periodic (one-shot)
// time-out handler of the object. 0, or -1 as above.
int krPFsetKrPeriodicTask(VpNodeList* record);
int krPFsetKrSporadicTask(VpNodeList* record);
// CalendarTasks have no effect; each one in force is reported and dropped. 0.
int krPFsetKrCalendarTask(VpNodeList* record);
