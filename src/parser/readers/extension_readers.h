// The VRML 1.0 extension nodes (Attributes, EventHandler, PeriodicTask,
// SporadicTask, CalendarTask): property nodes whose entries the next scene
// object consumes. Every VRML 1.0 reader that makes an object calls these
// attachers right after creating it.
#pragma once

#include <cstdint>

#include "dispatch.h"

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
// 1 when one of them takes CREATE_NOTIFY. 0, or -1 when one was refused
// (reported and dropped; the others are still added).
int krPFsetKrEventHandler(VpNodeList* record, int* createNotify);
// Every PeriodicTask (SporadicTask) in force becomes a periodic (one-shot)
// time-out handler of the object. 0, or -1 as above.
int krPFsetKrPeriodicTask(VpNodeList* record);
int krPFsetKrSporadicTask(VpNodeList* record);
// CalendarTasks have no effect; each one in force is reported and dropped. 0.
int krPFsetKrCalendarTask(VpNodeList* record);
// CREATE_NOTIFY to the record's object. 0, or the delivery's failure after
// a warning. The converter never calls it.
int krPFcallEventHandler(VpNodeList* record);

// The family slots of the five nodes: each new record holds the defaults of
// its node, each trv slot puts the record in force on its element slot.
void* krPFnewEventHandler();
void krPFdelEventHandler(void* data);
int krPFsetEventHandler(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhEventHandler(VpFieldList* field);
int krPFtrvEventHandler(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoEventHandler();

void* krPFnewPeriodicTask();
void krPFdelPeriodicTask(void* data);
int krPFsetPeriodicTask(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhPeriodicTask(VpFieldList* field);
int krPFtrvPeriodicTask(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoPeriodicTask();

void* krPFnewSporadicTask();
void krPFdelSporadicTask(void* data);
int krPFsetSporadicTask(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhSporadicTask(VpFieldList* field);
int krPFtrvSporadicTask(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoSporadicTask();

void* krPFnewCalendarTask();
void krPFdelCalendarTask(void* data);
int krPFsetCalendarTask(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhCalendarTask(VpFieldList* field);
int krPFtrvCalendarTask(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoCalendarTask();

// Setting dblside, or a comment that is not empty, is told to the writer.
void* krPFnewAttributes();
void krPFdelAttributes(void* data);
int krPFsetAttributes(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhAttributes(VpFieldList* field);
int krPFtrvAttributes(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoAttributes();
