// Interface records of PROTO, EXTERNPROTO, Script and PROTO-instance records,
// IS links, and the VRML 1.0 "fields" declaration that lets the reader drop
// the values of fields a node declares but its type does not know.
#pragma once

#include <cstdint>

struct VpFieldList;
struct VpNodeList;

// An eventIn or eventOut of an interface.
struct VpSFEvent {
    int32_t type;
    char* name;        // owned
    int32_t interface; // 1 when added to an interface list
};

// A field or exposedField of an interface, with its own copy of the value.
struct VpSFField {
    int32_t type;
    char* name;  // owned
    void* value; // owned, made by the copy operation of the type; null without value
};

struct VpMFEvent {
    int32_t count;
    VpSFEvent* events;
};

struct VpMFField {
    int32_t count;
    VpSFField* fields;
};

// The start of every PROTO, EXTERNPROTO and PROTO-instance record; a
// declaration goes to the list of its declaration kind (4, 3, 2, 1).
struct VpInterfaceHead {
    VpMFEvent eventIns;
    VpMFEvent eventOuts;
    VpMFField fields;
    VpMFField exposedFields;
};

// Event records and lists. Set and add copy the name; 0 or -5.
void krPFinitSFEvent(VpSFEvent* event);
void krPFclearSFEvent(VpSFEvent* event);
int krPFsetSFEvent(VpSFEvent* event, int type, const char* name, int interface);
VpSFEvent* krPFnewSFEvent(int type, const char* name, int interface);
void krPFinitMFEvent(VpMFEvent* list);
void krPFclearMFEvent(VpMFEvent* list);
// Appends the field record's type and name as an interface event.
int krPFaddMFEvent(VpMFEvent* list, const VpFieldList* field);

// Field records and lists. The value is copied with the copy operation of
// the type, which takes over its heap parts; 0 or -5.
void krPFinitSFField(VpSFField* record);
void krPFclearSFField(VpSFField* record);
int krPFsetSFField(VpSFField* record, int type, const char* name, const void* value);
VpSFField* krPFnewSFField(int type, const char* name, const void* value);
void krPFinitMFField(VpMFField* list);
void krPFclearMFField(VpMFField* list);
// Appends the field record's type, name and value.
int krPFaddMFField(VpMFField* list, const VpFieldList* field);

// The data type of the first entry named `name`, or 0.
int krPFsrhMFEvent(const VpMFEvent* list, const char* name);
int krPFsrhMFField(const VpMFField* list, const char* name);

// A field of a node inside a PROTO body bound with IS to a field of the
// PROTO's interface.
struct VpSFIS {
    int32_t type;
    char* fieldName;     // owned
    char* interfaceName; // owned
    unsigned long line;
};

struct VpMFIS {
    int32_t count;
    VpSFIS* links;
};

void krPFinitSFIS(VpSFIS* link);
void krPFclearSFIS(VpSFIS* link);
int krPFsetSFIS(VpSFIS* link, int type, const char* fieldName, const char* interfaceName,
                unsigned long line);
VpSFIS* krPFnewSFIS(int type, const char* fieldName, const char* interfaceName, unsigned long line);

// Checks that the PROTO enclosing the record being read declares
// `interfaceName` with the same type; reports and gives -1 otherwise.
int chkFieldTypeIS(int type, const char* fieldName, const char* interfaceName, unsigned long line);

void krPFinitMFIS(VpMFIS* list);
void krPFclearMFIS(VpMFIS* list);
// The field record carries the node's field name, type and line, and as value
// the interface name read after IS.
int krPFaddMFIS(VpMFIS* list, VpFieldList* field);

// --- The VRML 1.0 "fields" declaration ------------------------------------
// The latest declaration holds for every later VRML 1.0 field of any node
// until the next one or the end of the file.

// Reads "[ type name, type name ... ]" after the keyword; 0 or -1.
int krPFreadXF1();
void krPFclearFields();
// Reads and drops the value of a field the node's type does not know, when
// the record is VRML 1.0 and the declaration names the field; else -13.
int krPFreadFields(VpNodeList* record, VpFieldList* field);
