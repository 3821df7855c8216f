// The texture nodes of an Appearance: a MovieTexture, an ImageTexture or a
// PixelTexture and a TextureTransform, made from the VRML 1.0 texture state a
// shape leaf carries, each with the default test that tells whether the
// Appearance needs it. Texture movies wait for a reader that makes them: a
// texture never holds one yet, and no MovieTexture is written.
#pragma once

struct KrLeaf;
struct KrTexture;

// 1 when there is nothing to write for the part (a null texture counts as
// nothing).
int krPF1to2dumpIsMovie2(const KrTexture* texture);
int krPF1to2dumpIsTexture2(const KrTexture* texture);
int krPF1to2dumpIsTexture2Transform(const KrTexture* texture);

// Each writes its node, if any, and returns 0. textureFlag becomes 1 when a
// texture node was written, else 0. Writing a PixelTexture consumes the
// texture's inline image.
int krPF1to2dumpMovie2(KrTexture* texture, int* textureFlag, const char* fieldName);
int krPF1to2dumpTexture2(KrTexture* texture, int* textureFlag);
int krPF1to2dumpTexture2Transform(const KrTexture* texture);

// The texture coordinates of a face set's leaves, from its first face leaf:
// the test gives 1 when some face has coordinates other than the single
// (0, 0); the writer joins them into one TextureCoordinate node.
int krPF1to2dumpIsTextureCoordinate2IndexedFaceSet(const KrLeaf* firstFace);
int krPF1to2dumpTextureCoordinate2IndexedFaceSet(const KrLeaf* firstFace);
