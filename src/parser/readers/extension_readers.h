// The VRML 1.0 extension nodes (Attributes, EventHandler, PeriodicTask,
// SporadicTask, CalendarTask): property nodes whose entries the next scene
// object consumes. Every VRML 1.0 reader that makes an object calls these
// attachers right after creating it.
#pragma once

struct VpNodeList;

// Each installs the entries in force on the record's object; 0 or -1.
int krPFsetKrAttributes(VpNodeList* record);
int krPFsetKrSporadicTask(VpNodeList* record);
int krPFsetKrPeriodicTask(VpNodeList* record);
int krPFsetKrCalendarTask(VpNodeList* record);
// createNotify becomes 1 when a handler it attached takes the create event.
int krPFsetKrEventHandler(VpNodeList* record, int* createNotify);
