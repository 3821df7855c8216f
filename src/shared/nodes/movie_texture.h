// Movies on shapes. A VRML 1.0 Movie2 or a VRML 2.0 MovieTexture gives the
// texture of a shape leaf a movie record that holds the playback state; a
// periodic time-out of the object's world steps its frames. A MovieTexture is
// also a node record whose fields pass on to the movies of its owners' leaves,
// and whose frame-loop update switches the movie on between startTime and
// stopTime and sends isActive. The frames are shown by the viewer's hooks,
// which do nothing in the converter.
#pragma once

#include <cstdint>

#include "host/url_cache.h"
#include "nodes/attr_node.h"

struct KrObj;
struct KrWorld;
struct KrNode;
struct KrTexture;
struct KrTimeOutHandlerList;
struct KrMwMovieTexture;
struct tagSNode;

struct KrTextureMovie {
    int32_t play; // start playing when the movie is set up
    int32_t width;
    int32_t height;
    double frameRate; // frames per second
    void* frames;     // owned
    int32_t paused;
    int32_t loop;
    double speed; // negative plays backwards
    int32_t frameCount;
    int32_t currentFrame;
    KrTimeOutHandlerList* handler; // the running frame step, or null
    int32_t version;
    double nodeSpeed;
    int32_t nodeLoop;
    double startTime;
    double stopTime;
    int32_t repeatS;
    int32_t repeatT;
    KrMwMovieTexture* node;
    KrTexture* texture;
    KrObj* object;
};

struct KrMwMovieTexture {
    KrMwAttrNode head; // VRML type 50
    KrMFUrlHash url;
    float speed;
    int32_t loop;
    double startTime;
    double stopTime;
    int32_t repeatS;
    int32_t repeatT;
    int32_t isActive;
    int32_t duration;  // whole seconds, -1 unknown
    int32_t playState; // 0 inactive, 1 active, 2 ended
    KrTextureMovie* movie;
    KrTexture* texture;
    KrUrlHash* declaringEntry;
    double speedReadOut; // what a get of speed hands out
};

extern const AttrNodeKind<KrMwMovieTexture> kMovieTextureKind;

// --- Movie records ------------------------------------------------------------------
KrTextureMovie* krNewMovie();
void krInitTextureMovie(KrTextureMovie* movie);
// Also takes the movie's frame step out of the time-out queue.
void krDeleteTextureMovie(KrTextureMovie* movie);
int krSetupTextureMovie(KrObj* obj);

// --- Playback on the movie of the object ---------------------------------------------
int krPlayTextureMovie(KrObj* obj);
int krPauseTextureMovie(KrObj* obj);
int krTexureMovieNextFrame(KrObj* obj);
int krTexureMoviePrevFrame(KrObj* obj);
int krTexureMovieSetFrame(KrObj* obj, int frame);
int krTextureMovieGetFrame(KrObj* obj);
int krTextureMovieGetFrameNum(KrObj* obj);
int krTextureMovieIsLoop(KrObj* obj);
void krTextureMovieSetLoop(KrObj* obj, int loop);
int krTextureMovieSetSpeed(KrObj* obj, double speed);
double krTextureMovieGetSpeed(KrObj* obj);
// The movie of the object (of its first leaf's texture with an image), or null.
KrTextureMovie* textureMovieOf(KrObj* obj);

// --- MovieTexture node --------------------------------------------------------------------
KrMwMovieTexture* krGFnewKrMwMovieTexture();
int krGFinitKrMwMovieTexture(KrMwMovieTexture* node);
int krGFclearKrMwMovieTexture(KrMwMovieTexture* node);
int krGFdeleteKrMwMovieTexture(KrMwMovieTexture* node);
int krGFcopyKrMwMovieTexture(KrMwMovieTexture* dst, const KrMwMovieTexture* src);
KrMwMovieTexture* krGFnewCopyKrMwMovieTexture(const KrMwMovieTexture* src);
int krGFshallowCopyKrMwMovieTexture(KrMwMovieTexture* dst, const KrMwMovieTexture* src);
int krGFattachMovieTextureToShape(KrObj* obj, KrMwMovieTexture* node);
int krGFdetachMovieTextureFromShape(KrObj* obj, KrMwMovieTexture* node);
int krGFaddMovieTextureToWorld(KrWorld* world, KrMwMovieTexture* node);
int krGFremoveMovieTextureFromWorld(KrMwMovieTexture* node);

int krSFsetMovieTextureField(KrNode* node, int fieldKind, int dataType, void* value);
int krSFgetMovieTextureField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krSFsetMovieTextureLoop(KrMwMovieTexture* node, int dataType, void* value);
int krSFsetMovieTextureSpeed(KrMwMovieTexture* node, int dataType, void* value);
int krSFsetMovieTextureStartTime(KrMwMovieTexture* node, int dataType, void* value);
int krSFsetMovieTextureStopTime(KrMwMovieTexture* node, int dataType, void* value);
int krSFsetMovieTextureUrl(KrMwMovieTexture* node, int dataType, void* value);
// Each gives the field's data type and a pointer to its value; 0.
int krSFgetMovieTextureLoop(KrMwMovieTexture* node, int* pDataType, void** ppValue);
int krSFgetMovieTextureSpeed(KrMwMovieTexture* node, int* pDataType, void** ppValue);
int krSFgetMovieTextureStartTime(KrMwMovieTexture* node, int* pDataType, void** ppValue);
int krSFgetMovieTextureStopTime(KrMwMovieTexture* node, int* pDataType, void** ppValue);

// The frame-loop entry: the update of every node of the list (a world's); 0
// or the first failure.
int krSFupdateMovieTexture(tagSNode* nodes);
// Whole seconds the movie runs: frame count x 0.25 / speed; -1 at speed 0.
int32_t movieDuration(int32_t frameCount, double speed);
// The playing state of the node at time now (seconds), from the stored one.
int32_t movieTexturePlayState(KrMwMovieTexture& node, double now);
