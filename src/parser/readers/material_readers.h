// Readers of the Material, MaterialBinding and NormalBinding property nodes,
// and what the shape readers take from them.
#pragma once

#include <cstdint>

struct KrMaterial;

// Fills a shape leaf's material from the Material in force; 0, or -5 with
// the record cleared.
int krPFsetKrMaterial(KrMaterial* material);
// The MaterialBinding code in force, 0 (DEFAULT) when there is none.
void krPFsetKrMaterialBinding(int32_t* binding);
