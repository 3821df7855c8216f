// The material field of a VRML 2.0 Appearance, made from the VRML 1.0
// material lists a shape leaf carries: the first value of each list, the
// ambient colour as an intensity, and DEF/USE for named materials.
#pragma once

#include "nodes/shape_material.h"

// 1 when every list holds exactly its one VRML 1.0 default value (a null
// material counts as default), else 0.
int krPF1to2dumpIsMaterial(const KrMaterial* material);

// Writes "material ..." for the material of a leaf whose object has the given
// type code; returns 0. A named material is written as DEF the first time and
// as USE afterwards when the input used the name again; the name is dropped
// from the material once written, so each leaf writes it at most once.
int krPF1to2dumpMaterial(KrMaterial* material, int vrmlType);

// krPF1to2dumpMaterial for the material of a shape leaf, which drops the name
// for that leaf alone. 0, or -5 when memory runs out to drop it.
int writeLeafMaterial(KrLeafMaterial& material, int vrmlType);
// writeLeafMaterial for the material field of an Appearance, which VRML 2.0
// needs even at its defaults (a shape without one is drawn unlit): an
// unnamed material at its defaults is written as "material Material {}".
int writeAppearanceMaterial(KrLeafMaterial& material, int vrmlType);
