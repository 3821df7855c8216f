// Readers of the coordinate, normal, colour and texture-coordinate nodes,
// and the texture-coordinate helpers of the shape readers.
#pragma once

struct KrTexture;

// Widens a texture's single default point (0, 0) to the four corners of the
// texture; 0, or -5.
int krPFset4PointUVInKrTexture(KrTexture* texture);
