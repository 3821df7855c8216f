#include "texture_writers.h"

// Minimal bodies until the texture writers are built: every texture part is
// reported as at its defaults and nothing is written.

int krPF1to2dumpIsMovie2(const KrTexture*) {
    return 1;
}
int krPF1to2dumpIsTexture2(const KrTexture*) {
    return 1;
}
int krPF1to2dumpIsTexture2Transform(const KrTexture*) {
    return 1;
}

int krPF1to2dumpMovie2(KrTexture*, int* textureFlag, const char*) {
    if (textureFlag != nullptr)
        *textureFlag = 0;
    return 0;
}
int krPF1to2dumpTexture2(KrTexture*, int* textureFlag) {
    if (textureFlag != nullptr)
        *textureFlag = 0;
    return 0;
}
int krPF1to2dumpTexture2Transform(const KrTexture*) {
    return 0;
}

int krPF1to2dumpIsTextureCoordinate2IndexedFaceSet(const KrLeaf*) {
    return 0;
}
int krPF1to2dumpTextureCoordinate2IndexedFaceSet(const KrLeaf*) {
    return 0;
}
