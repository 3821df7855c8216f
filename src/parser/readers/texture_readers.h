// Readers of the texture nodes, and the filling of a shape leaf's texture
// from the textures in force.
#pragma once

struct KrTexture;

// VRML 1.0 shape leaf; 0, -1 or -5.
int krPFsetKrTexture(KrTexture* texture);
// VRML 2.0 shape leaf; 0, -1 or -5.
int krPFsetKrImageTexture(KrTexture* texture);
