// Properties of objects, light leaves and camera leaves read and written by a
// numeric attribute id, the value passing through an untyped pointer.
#pragma once

struct KrObj;

// Flag results point to a process-wide int that the next such call rewrites;
// computed camera vectors to a process-wide buffer of three doubles.
int krGetObjAttribute(KrObj* obj, unsigned id, void** out);
int krSetObjAttribute(KrObj* obj, unsigned id, void* value);
int krGetLightAttribute(KrObj* obj, int id, void** out);
int krSetLightAttribute(KrObj* obj, int id, void* value);
int krGetCameraAttribute(KrObj* obj, unsigned id, void** out);
int krSetCameraAttribute(KrObj* obj, unsigned id, void* value);
