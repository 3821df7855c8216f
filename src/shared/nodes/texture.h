// The texture record every shape leaf carries, the ImageTexture and
// TextureTransform node records that pass their fields on to the textures of
// their owners' leaves. MovieTexture and texture movies are in movie_texture.h.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "base/rotate_trans.h"
#include "base/sf_values.h"
#include "host/url_cache.h"
#include "nodes/attr_node.h"
#include "scene/lazy_part.h"

struct KrObj;
struct KrWorld;
struct KrNode;
struct KrTextureMovie;
struct KrMwMovieTexture;

// The texture of a shape leaf. The image and mask entries belong to the URL
// cache; the texture owns its coordinates and its movie. `KrTexture{}` is
// the texture of a new shape leaf, as krInitTexture sets it up.
struct KrTexture {
    KrUrlHash* image = nullptr; // the image (or movie) file, or null
    KrUrlHash* mask = nullptr;  // a TransparentTexture2's mask file, or null
    KrRotateTrans2D matrix = {{{1.0, 0.0}, {0.0, 1.0}}, {0.0, 0.0}};
    KrMFVec2f texCoord{};
    int32_t repeatS = 0;
    int32_t repeatT = 0;
    KrTextureMovie* movie = nullptr;
    // An image given inline (SFImage) and the values of a VRML 1.0
    // Texture2Transform: the parser sets them and the writer reads them. The
    // copies leave them alone; clearing or deleting the texture frees the
    // pixels.
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t imageComponents = 0;
    uint32_t* pixels = nullptr; // imageWidth x imageHeight words, or null
    KrSFVec2f translation{0.0, 0.0};
    double rotation = 0.0;
    KrSFVec2f scaleFactor{1.0, 1.0};
    KrSFVec2f center{0.0, 0.0};
};

struct KrMwImageTexture {
    KrMwAttrNode head;
    KrMFUrlHash url;
    int32_t repeatS;
    int32_t repeatT;
    KrUrlHash* declaringEntry; // the file that declared the node; its urls resolve against it
};

struct KrMwTextureTransform {
    KrMwAttrNode head;
    KrSFVec2f center;
    double rotation;
    KrSFVec2f scale;
    KrSFVec2f translation;
};

// The two node kinds as the record family sees them.
extern const AttrNodeKind<KrMwImageTexture> kImageTextureKind;
extern const AttrNodeKind<KrMwTextureTransform> kTextureTransformKind;

// --- Texture record -----------------------------------------------------------
KrTexture* krGFnewKrTexture();
int krGFinitKrTexture(KrTexture* texture);
int krGFclearKrTexture(KrTexture* texture);
int krGFdeleteKrTexture(KrTexture* texture);
int krGFcopyKrTexture(KrTexture* dst, const KrTexture* src);
KrTexture* krGFnewCopyKrTexture(const KrTexture* src);
int krGFshallowCopyKrTexture(KrTexture* dst, const KrTexture* src);

// --- The texture part of shape leaves ----------------------------------------------
// Almost every shape leaf has no texture of its own: its texture reads as a
// new leaf's, or as krGFinitKrTexture sets up a zero-filled one, with no
// texture points or with the one or four shared default points. A leaf does
// not keep such a texture in a part of its own; it shares one read-only copy.

// The texture of a leaf set up by krGFinitKrShape: as krGFinitKrTexture
// leaves a zero-filled texture.
void initLeafTexture(KrLazyPart<KrTexture>& texture);
// Gives the part back when the leaf's own texture reads as one of the shared
// textures.
void shareCommonTexture(KrLazyPart<KrTexture>& texture);
// krGFclearKrTexture on the texture as it reads, without making a part for a
// texture that has none.
int clearLeafTexture(KrLazyPart<KrTexture>& texture);

// Runs change(KrTexture&) on the leaf's own texture, made from what it read
// until then, and gives the part back when the result is a shared texture.
// The change may keep the texture's address (a movie does), so it always
// runs on the part itself.
template <typename Change> int changeLeafTexture(KrLazyPart<KrTexture>& texture, Change change) {
    const int result = change(texture.edit());
    shareCommonTexture(texture);
    return result;
}

// --- ImageTexture ---------------------------------------------------------------
KrMwImageTexture* krGFnewKrMwImageTexture();
int krGFinitKrMwImageTexture(KrMwImageTexture* texture);
int krGFclearKrMwImageTexture(KrMwImageTexture* texture);
int krGFdeleteKrMwImageTexture(KrMwImageTexture* texture);
int krGFcopyKrMwImageTexture(KrMwImageTexture* dst, const KrMwImageTexture* src);
KrMwImageTexture* krGFnewCopyKrMwImageTexture(const KrMwImageTexture* src);
int krGFshallowCopyKrMwImageTexture(KrMwImageTexture* dst, const KrMwImageTexture* src);
int krGFattachImageTextureToShape(KrObj* obj, KrMwImageTexture* texture);
int krGFdetachImageTextureFromShape(KrObj* obj, KrMwImageTexture* texture);
int krGFaddImageTextureToWorld(KrWorld* world, KrMwImageTexture* texture);
int krGFremoveImageTextureFromWorld(KrMwImageTexture* texture);
// value is a KrMFString: each url is taken from the node's current list when
// it is there, else loaded; 0, -5 without memory, -1 when a url cannot be
// loaded (the node then keeps its old list).
int krGFsetImageTextureUrl(KrMwImageTexture* texture, int dataType, void* value);
// The url replacement of the texture nodes: a url already in the list keeps
// its entry, the others are loaded against the declaring entry. 0; -5 without
// memory; -1 after the loadFailure warning when a url cannot be loaded (the
// list is then left as it was).
int replaceUrlList(KrMFUrlHash& list, const KrMFString& urls, KrUrlHash* declaringEntry,
                   const char* loadFailure);

// --- TextureTransform -------------------------------------------------------------
KrMwTextureTransform* krGFnewKrMwTextureTransform();
int krGFinitKrMwTextureTransform(KrMwTextureTransform* transform);
int krGFclearKrMwTextureTransform(KrMwTextureTransform* transform);
int krGFdeleteKrMwTextureTransform(KrMwTextureTransform* transform);
int krGFcopyKrMwTextureTransform(KrMwTextureTransform* dst, const KrMwTextureTransform* src);
KrMwTextureTransform* krGFnewCopyKrMwTextureTransform(const KrMwTextureTransform* src);
int krGFshallowCopyKrMwTextureTransform(KrMwTextureTransform* dst, const KrMwTextureTransform* src);
int krGFattachTextureTransformToShape(KrObj* obj, KrMwTextureTransform* transform);
int krGFdetachTextureTransformFromShape(KrObj* obj, KrMwTextureTransform* transform);
int krGFaddTextureTransformToWorld(KrWorld* world, KrMwTextureTransform* transform);
int krGFremoveTextureTransformFromWorld(KrMwTextureTransform* transform);

// --- Field access by kind ---------------------------------------------------------
int krGFsetImageTextureField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetImageTextureField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetTextureTransformField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetTextureTransformField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);

