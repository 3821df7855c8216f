// What every node writer shares: the header line of a node with its DEF
// name, the leaf test, the child cursor with one child of look-ahead and the
// Transform wrapper around a node whose object is moved, turned or scaled.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

struct KrObj;
struct KrChildList;

int krPF1to2dumpIsLeaf(const KrObj* object);
// One indented line of the pieces one after the other: the header and
// closing lines that every node writes need no format read for them.
void writeLine(std::initializer_list<std::string_view> pieces);
// The next child, remembering the one after it in lookAhead so the caller
// knows whether another follows.
KrObj* krPF1to2dumpTraverseKrObj(KrChildList** cursor, KrObj** lookAhead);

// "geometry DEF name Node {" and the forms without DEF name or with "{}"
// when the node writes no field.
void krPF1to2dumpGeometryNode(const char* defName, const char* nodeName, int empty);
void krPF1to2dumpGroupingNode(const char* defName, const char* nodeName, int empty);

// Bits 1, 2, 4: translation, rotation, scale differ from the default; the
// outputs hold the defaults for the others.
int krPF1to2dumpGetTRS(const KrObj* object, double translation[3], double rotation[4],
                       double scale[3]);
int krPF1to2dumpGetFieldLengthTRS(int bits);
// Opens "Transform { ... children [" when the object needs it; state 1 then.
int krPF1to2dumpTransformNodeS(const KrObj* object, int* state);
// The same wrapper from the fields given, for a node whose object carries
// more than the transforms in force before it. A scale orientation, when
// given and turning, is written beside a scale that is written.
int openTransformWrapper(const double translation[3], const double rotation[4],
                         const double scale[3], int* state,
                         const double scaleOrientation[4] = nullptr);
// The field lines of a Transform: those the bits of krPF1to2dumpGetTRS
// select, and the scale orientation as openTransformWrapper writes it.
void writeTransformFields(int bits, const double translation[3], const double rotation[4],
                          const double scale[3], const double scaleOrientation[4]);
int krPF1to2dumpTransformNodeE(int* state);

// VRML 2.0 has no text for an infinity or an undefined number, nor a float
// beyond single precision, and the input or the converter's own arithmetic
// on huge input values can give one: such a value is checked before its
// node is written.
bool allFinite(std::span<const double> values);
// For a node left out because a value of it is no finite number: the warning
// that names the node and the value (and the line and file the node was read
// from, when known), and placeholders for the DEF names that a USE still
// needs. 0, the node writer's result.
int leaveOutNonFinite(const KrObj* object, const char* value);
// The same for any reason the warning gives ("its radius is zero").
int leaveOutNode(const KrObj* object, const char* reason);

struct KrWorld;

// The whole conversion of one world read from VRML 1.0; an empty path writes
// to the standard output. 0, or the first failure.
int krPF1to2dumpVRML(KrWorld* world, const char* path);
// Writes one object with the writer of its type; other types are skipped
// with a warning.
int krPF1to2dumpKrObj(KrObj* object);
int krPF1to2dumpInit(const char* path);
void krPF1to2dumpFinish(int result);
