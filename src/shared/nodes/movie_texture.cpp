/*
 * Keeps MovieTexture scene nodes and the frame-playing records of texture movies in step.
 * krSetupTextureMovie gives an object's first shape texture a KrTextureMovie once the viewer
 * reports frames for its image. Playing schedules a periodic time-out, frameStep, that steps
 * frames forward or back by the sign of speed; pausing removes it. On the node side, each field
 * set checks the data type and stores the value, then updateOwners passes that field on to the
 * movie of every owning shape leaf and to the node that movie names. krSFupdateMovieTexture works
 * out each node's play state from its start and stop times and duration, plays or pauses the movie
 * on a change, and routes isActive.
 */
#include "nodes/movie_texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/slist.h"
#include "host/hooks.h"
#include "host/startup.h"
#include "host/url_cache.h"
#include "nodes/node_head.h"
#include "nodes/routes.h"
#include "nodes/shape.h"
#include "nodes/texture.h"
#include "nodes/time_sensor.h"
#include "nodes/timeout.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

// Given as the last argument of krAddNativeTimeOutHandler, so the frame step recurs until
// frameStep's return of 1 drops it.
constexpr int kPeriodic = 1;

// No kind check: the caller must pass a node that is a KrMwMovieTexture.
KrMwMovieTexture* nodeOf(KrNode* node) {
    return reinterpret_cast<KrMwMovieTexture*>(node);
}

// frameStep gets back the &obj->head given to krAddNativeTimeOutHandler; the cast back holds only
// while head begins KrObj.
KrObj* objectOf(KrNode* node) {
    return reinterpret_cast<KrObj*>(node);
}

// Null also for a leaf without a texture of its own: such a texture has
// neither an image nor a movie.
KrTexture* firstTextureOf(KrObj* obj) {
    // Only the object's first leaf is looked at, so a texture on a later shape leaf is never found
    // here.
    if (obj == nullptr || !krIsShapeLeaf(obj->firstLeaf))
        return nullptr;
    return reinterpret_cast<KrShape*>(obj->firstLeaf)->texture.made();
}

// --- Frame steps ---------------------------------------------------------------------------

int nextFrame(KrObj* obj, KrTextureMovie* movie) {
    // Example: with 10 frames, a step from frame 9 makes 10; a looping movie wraps to 0, and any
    // other pauses without showing a frame.
    if (++movie->currentFrame >= movie->frameCount) {
        if (movie->loop == 0) {
            krPauseTextureMovie(obj);
            return 0;
        }
        movie->currentFrame = 0;
    }
    // currentFrame is already advanced when the viewer is asked for the next frame.
    krVideoNextFrame(obj, movie);
    return 0;
}

int previousFrame(KrObj* obj, KrTextureMovie* movie) {
    // Stepping back from frame 0 wraps to the last frame whenever the movie has frames, looping or
    // not; only a movie with no frames reaches the loop test.
    if (--movie->currentFrame < 0) {
        if (movie->frameCount > 0) {
            movie->currentFrame = movie->frameCount - 1;
        } else if (movie->loop != 0) {
            movie->currentFrame = 0;
        } else {
            krPauseTextureMovie(obj);
            return 0;
        }
    }
    // Backward steps name the frame outright, where forward steps ask the viewer for the next one.
    krVideoSetFrame(obj, movie->currentFrame);
    return 0;
}

// The periodic time-out of a playing movie. It runs while the queue holds it
// out of line, so a pause inside the step cannot take it out of the queue:
// the step then asks the queue to drop it.
int frameStep(KrNode* object, KrEvent*, const char*) {
    KrObj* obj = objectOf(object);
    KrTextureMovie* movie = textureMovieOf(obj);
    // The texture lost its image or movie since the step was scheduled: returning 1 drops the
    // step.
    if (movie == nullptr)
        return 1;
    // A speed of exactly 0 steps forward, though krPlayTextureMovie schedules no step below
    // 0.0001.
    if (movie->speed >= 0.0)
        nextFrame(obj, movie);
    else
        previousFrame(obj, movie);
    if (movie->paused != 0) {
        // A pause inside the step set paused; clearing handler keeps a later play or delete from
        // removing a step the queue is already dropping.
        movie->handler = nullptr;
        return 1;
    }
    return 0;
}

// --- MovieTexture records ---------------------------------------------------------------------

void initNodeFields(KrMwMovieTexture* node) {
    node->url = {};
    node->speed = 0.0f;
    node->loop = 0;
    node->startTime = 0.0;
    node->stopTime = 0.0;
    node->repeatS = 0;
    node->repeatT = 0;
    // Starts at 1, so the first updateNode that finds the movie not playing sees a change and
    // routes isActive false.
    node->isActive = 1;
    // -1 is the value movieDuration gives for an unknown duration.
    node->duration = -1;
    node->movie = nullptr;
    node->texture = nullptr;
    node->declaringEntry = nullptr;
    // A double copy of speed that gets hand out; kept equal to speed by the speed set.
    node->speedReadOut = 0.0;
}

void releaseNodeFields(KrMwMovieTexture* node) {
    // The URL list is the only field here that the record owns and must free.
    krGFclearMFUrlHash(&node->url);
    // The movie still names the node; it must not once the node's fields go.
    if (node->movie != nullptr && node->movie->node == node)
        node->movie->node = nullptr;
}

// Plain values only: url, movie, texture, playState and speedReadOut are left to the callers.
void copyValues(KrMwMovieTexture* dst, const KrMwMovieTexture* src) {
    dst->speed = src->speed;
    dst->startTime = src->startTime;
    dst->stopTime = src->stopTime;
    dst->loop = src->loop;
    dst->repeatS = src->repeatS;
    dst->repeatT = src->repeatT;
    dst->isActive = src->isActive;
    dst->duration = src->duration;
    dst->declaringEntry = src->declaringEntry;
}

int copyNodeFields(KrMwMovieTexture* dst, const KrMwMovieTexture* src) {
    // The URL list is copied in full first; if that fails, nothing else is copied.
    if (int result = krGFcopyMFUrlHash(&dst->url, &src->url); result != 0)
        return result;
    copyValues(dst, src);
    // A null source movie or texture leaves the destination's own; otherwise both records share
    // one movie, and that movie still names only the node it had.
    if (src->movie != nullptr)
        dst->movie = src->movie;
    if (src->texture != nullptr)
        dst->texture = src->texture;
    return 0;
}

// --- Passing a set on to the owners' leaves --------------------------------------------------

bool sameUrls(const KrMwMovieTexture& node, const KrMFString& urls) {
    // Only the count and the first URL are compared: ["a.mpg","b.mpg"] and ["a.mpg","c.mpg"] count
    // as the same, so the viewer part is not rebuilt.
    if (node.url.count != urls.count)
        return false;
    if (node.url.count == 0)
        return true;
    return krStreq(krGetUrl(node.url.entries[0]), urls.array[0]);
}

// Passes one field of the node on to one shape's movie and to the node that movie names, which may
// be a different record from this one.
int updateLeaf(KrMwMovieTexture* node, int fieldKind, KrShape* shape) {
    KrTextureMovie* movie = shape->texture.get().movie;
    switch (fieldKind) {
    case krGEfieldLoop:
        // Loop is copied only to the named node, not into the movie's own loop that frame steps
        // read.
        if (movie != nullptr && movie->node != nullptr)
            movie->node->loop = node->loop;
        return 0;
    case krGEfieldSpeed:
        if (movie == nullptr)
            return 0;
        // object stays null until krSetupTextureMovie binds the movie; the speed then reaches only
        // the node.
        if (movie->object != nullptr)
            krTextureMovieSetSpeed(movie->object, node->speed);
        if (movie->node != nullptr) {
            movie->node->speed = node->speed;
            // Duration is recomputed, since it depends on speed.
            movie->node->duration = movieDuration(movie->frameCount, node->speed);
        }
        return 0;
    case krGEfieldStartTime:
    case krGEfieldStopTime: {
        if (movie == nullptr)
            return 0;
        // Member pointers pick the start or stop field, so one path serves both fields.
        double KrTextureMovie::*movieTime = fieldKind == krGEfieldStartTime
                                                ? &KrTextureMovie::startTime
                                                : &KrTextureMovie::stopTime;
        double KrMwMovieTexture::*nodeTime = fieldKind == krGEfieldStartTime
                                                 ? &KrMwMovieTexture::startTime
                                                 : &KrMwMovieTexture::stopTime;
        movie->*movieTime = node->*nodeTime;
        if (movie->node != nullptr)
            movie->node->*nodeTime = node->*nodeTime;
        return 0;
    }
    case krGEfieldUrl:
        if (node->url.count < 1)
            return 0;
        // The first URL becomes the texture's image; the viewer loads it when the part is rebuilt
        // in updateOwners.
        shape->texture.edit().image = node->url.entries[0];
        // The named node gets the whole list, cleared first; this node already holds it.
        if (movie != nullptr && movie->node != nullptr && movie->node != node) {
            krGFclearMFUrlHash(&movie->node->url);
            return krGFcopyMFUrlHash(&movie->node->url, &node->url);
        }
        return 0;
    default:
        return 0;
    }
}

// Returns early only for a URL failure; for the other fields the result is that of the last leaf
// or rebuild.
int updateOwners(KrMwMovieTexture* node, int fieldKind, bool urlUnchanged) {
    int result = 0;
    for (tagSNode* cell = node->head.owners; cell != nullptr; cell = cell->next) {
        auto* obj = static_cast<KrObj*>(cell->data);
        // Sound owners are skipped; only shape leaves of other owners carry the texture.
        if (obj == nullptr || obj->head.vrmlType == krGESound)
            continue;
        for (KrLeaf* leaf = obj->firstLeaf; leaf != nullptr; leaf = leaf->next) {
            if (!krIsShapeLeaf(leaf))
                continue;
            result = updateLeaf(node, fieldKind, reinterpret_cast<KrShape*>(leaf));
            if (result != 0 && fieldKind == krGEfieldUrl)
                return result;
        }
        // A changed URL destroys and rebuilds the owner's part in the viewer so the new image is
        // loaded; a construct is tried only after a successful destroy.
        if (fieldKind == krGEfieldUrl && !urlUnchanged) {
            result = krRenderDestroyPartInViewer(obj);
            if (result == 0)
                result = krRenderConstructPartInViewer(obj);
        }
    }
    return result;
}

int sendIsActive(KrMwMovieTexture* node) {
    // The event is cleared on every path, after a failed set of its value as well.
    KrMwEvent event;
    krGFinitKrMwEvent(&event);
    event.fieldKind = krGEfieldIsActive;
    KrSFBool value = node->isActive;
    int result = krGFsetEventValue(&event, krGEsfBool, &value) != 0 ? -1 : 0;
    // Routed from the node's own head, so routes from this node's isActive receive it.
    if (result == 0 && krGFrouteEvent(&node->head.head, &event) != 0)
        result = -1;
    krGFclearKrMwEvent(&event);
    return result;
}

int updateNode(KrMwMovieTexture* node) {
    // State 1 is playing; 0 and 2 both count as inactive.
    node->playState = movieTexturePlayState(*node, currentSFTime());
    const int32_t isActive = node->playState == 1 ? 1 : 0;
    // Acting only on a change plays or pauses the movie and routes isActive once per transition,
    // not on every update.
    if (isActive == node->isActive)
        return 0;
    node->isActive = isActive;
    // Before krSetupTextureMovie binds an object, only the event goes out.
    if (node->movie != nullptr && node->movie->object != nullptr) {
        if (isActive != 0)
            krPlayTextureMovie(node->movie->object);
        else
            krPauseTextureMovie(node->movie->object);
    }
    return sendIsActive(node);
}

// A get's answer: the field's data type and where its value lives.
int handOut(int dataType, void* place, int* pDataType, void** ppValue) {
    // The caller gets a pointer into the record itself, which stays valid only while the node
    // lives.
    KR_RECORD_REQUIRE(pDataType != nullptr && ppValue != nullptr);
    *pDataType = dataType;
    *ppValue = place;
    return 0;
}

} // namespace

// Ties MovieTexture records to the shared attribute-node helpers: the node type, its slot in
// KrObjSlots, the world's list, and the three field hooks above, all passed to every *AttrNode,
// *NodeToShape and *NodeToWorld call below.
const AttrNodeKind<KrMwMovieTexture> kMovieTextureKind = {krGEMovieTexture,
                                                          &KrObjSlots::pMovieTexture,
                                                          &KrWorld::movieTextureNodes,
                                                          kMovieTextureWorldTexts,
                                                          initNodeFields,
                                                          releaseNodeFields,
                                                          copyNodeFields};

// --- Movie records ---------------------------------------------------------------------------

KrTextureMovie* krNewMovie() {
    // Raw memory: the record is value-initialised before the defaults are set.
    auto* movie = static_cast<KrTextureMovie*>(krMalloc(sizeof(KrTextureMovie)));
    if (movie == nullptr)
        return nullptr;
    *movie = KrTextureMovie{};
    krInitTextureMovie(movie);
    return movie;
}

void krInitTextureMovie(KrTextureMovie* movie) {
    if (movie == nullptr)
        return;
    *movie = KrTextureMovie{};
    // play set to 1 makes krSetupTextureMovie start the movie at once.
    movie->play = 1;
    movie->width = 128;
    movie->height = 128;
    // Stands until the viewer reports a rate; movieDuration counts 0.25 s a frame, this default's
    // rate, whatever rate is reported.
    movie->frameRate = 4.0;
    movie->loop = 1;
    movie->speed = 1.0;
    movie->repeatS = 1;
    movie->repeatT = 1;
}

void krDeleteTextureMovie(KrTextureMovie* movie) {
    if (movie == nullptr) {
        krWarning("krDeleteTextureMovie: NULL specified\n");
        return;
    }
    // A frame step left in the queue would step a movie that is gone.
    if (movie->handler != nullptr && movie->object != nullptr)
        krRemoveTimeOutHandler(&movie->object->head, movie->handler);
    movie->handler = nullptr;
    // Only unlinks the node if it still points at this movie, so a node moved to another movie
    // keeps it.
    if (movie->node != nullptr && movie->node->movie == movie)
        movie->node->movie = nullptr;
    krFree(movie->frames);
    movie->node = nullptr;
    movie->texture = nullptr;
    krFree(movie);
}

KrTextureMovie* textureMovieOf(KrObj* obj) {
    KrTexture* texture = firstTextureOf(obj);
    // A movie counts only while the texture has an image; clearing the image hides the movie from
    // every call below.
    return texture != nullptr && texture->image != nullptr ? texture->movie : nullptr;
}

int krSetupTextureMovie(KrObj* obj) {
    KrTexture* texture = firstTextureOf(obj);
    if (texture == nullptr || texture->image == nullptr)
        return 0;
    KrTextureMovie* movie = texture->movie;
    if (movie == nullptr) {
        int width = 0, height = 0, frameCount = 0, frameRate = 0;
        void* replacement = texture->image;
        // The viewer may hand back a replacement for the image, which then takes its place on the
        // texture.
        if (krViewerMovieFormat(texture->image, &width, &height, &frameCount, &frameRate,
                                &replacement) != 0)
            return 0;
        // A viewer that reports no frames has not recognised a movie; making
        // one would put a still image out of use.
        if (frameCount <= 0)
            return 0;
        movie = krNewMovie();
        if (movie == nullptr)
            return 0;
        movie->width = width;
        movie->height = height;
        movie->frameCount = frameCount;
        movie->frameRate = frameRate;
        // Links both ways: the time-out reaches the object, and the object's texture reaches the
        // movie.
        movie->object = obj;
        movie->texture = texture;
        texture->image = static_cast<KrUrlHash*>(replacement);
        texture->movie = movie;
    } else {
        // An existing movie is rebound to this object; the viewer is asked again only for a frame
        // count still at 0, and any replacement image is ignored.
        movie->object = obj;
        if (movie->frameCount == 0) {
            int width = 0, height = 0, frameCount = 0, frameRate = 0;
            void* replacement = nullptr;
            if (krViewerMovieFormat(texture->image, &width, &height, &frameCount, &frameRate,
                                    &replacement) != 0)
                return 0;
            movie->frameCount = frameCount;
        }
    }
    if (movie->play != 0)
        krPlayTextureMovie(obj);
    // 0 on every path, a failed or unrecognised movie too.
    return 0;
}

// --- Playback ----------------------------------------------------------------------------------

int krPlayTextureMovie(KrObj* obj) {
    KrTextureMovie* movie = textureMovieOf(obj);
    if (movie == nullptr)
        return -1;
    const double speed = std::fabs(movie->speed);
    // Pausing first removes any step already scheduled, so a second play never leaves two steps
    // running.
    krPauseTextureMovie(obj);
    // paused is cleared even when nothing gets scheduled, so a later speed set restarts the movie.
    movie->paused = 0;
    // Too slow to step, or no frame rate to step at: nothing to schedule.
    if (speed < 0.0001 || !(movie->frameRate > 0.0))
        return 0;
    // Example: 25 frames a second at speed 2 gives 1000/25/2 = 20 ms; the default 4 frames at
    // speed 1 gives 250 ms; speed -0.5 steps backward every 80 ms.
    const double interval = 1000.0 / movie->frameRate / speed;
    const auto milliseconds =
        interval >= double(std::numeric_limits<uint32_t>::max())
            ? std::numeric_limits<uint32_t>::max()
            : std::max<uint32_t>(1, static_cast<uint32_t>(interval));
    // A periodic step needs a positive interval: a faster movie steps every
    // millisecond.
    movie->handler = krAddNativeTimeOutHandler(&obj->head, milliseconds, frameStep, nullptr,
                                               kPeriodic);
    // -1 when the queue takes no step; the movie then stays marked as playing.
    return movie->handler != nullptr ? 0 : -1;
}

int krPauseTextureMovie(KrObj* obj) {
    KrTextureMovie* movie = textureMovieOf(obj);
    if (movie == nullptr)
        return -1;
    // Marked paused even with no step scheduled, which then gives -1.
    movie->paused = 1;
    if (movie->handler == nullptr)
        return -1;
    krRemoveTimeOutHandler(&obj->head, movie->handler);
    movie->handler = nullptr;
    return 0;
}

int krTexureMovieNextFrame(KrObj* obj) {
    KrTextureMovie* movie = textureMovieOf(obj);
    // Works paused or playing; at the end of a non-looping movie it pauses it.
    return movie != nullptr ? nextFrame(obj, movie) : -1;
}

int krTexureMoviePrevFrame(KrObj* obj) {
    KrTextureMovie* movie = textureMovieOf(obj);
    return movie != nullptr ? previousFrame(obj, movie) : -1;
}

int krTexureMovieSetFrame(KrObj* obj, int frame) {
    KrTextureMovie* movie = textureMovieOf(obj);
    if (movie == nullptr)
        return -1;
    // Example: with 10 frames, 12 becomes 9 and -3 becomes 0.
    if (frame < 0)
        frame = 0;
    if (frame >= movie->frameCount)
        frame = movie->frameCount - 1;
    movie->currentFrame = frame;
    krVideoSetFrame(obj, frame);
    return 0;
}

int krTextureMovieGetFrame(KrObj* obj) {
    KrTextureMovie* movie = textureMovieOf(obj);
    // -1 for no movie, unlike frame 0.
    return movie != nullptr ? movie->currentFrame : -1;
}

int krTextureMovieGetFrameNum(KrObj* obj) {
    KrTextureMovie* movie = textureMovieOf(obj);
    return movie != nullptr ? movie->frameCount : -1;
}

int krTextureMovieIsLoop(KrObj* obj) {
    KrTextureMovie* movie = textureMovieOf(obj);
    // No movie reads as not looping.
    return movie != nullptr ? movie->loop : 0;
}

void krTextureMovieSetLoop(KrObj* obj, int loop) {
    if (KrTextureMovie* movie = textureMovieOf(obj); movie != nullptr)
        movie->loop = loop;
}

int krTextureMovieSetSpeed(KrObj* obj, double speed) {
    KrTextureMovie* movie = textureMovieOf(obj);
    if (movie == nullptr)
        return -1;
    // The sign sets the direction; a playing movie is rescheduled at the new interval, and a
    // paused one keeps the speed for its next play.
    movie->speed = speed;
    if (movie->paused == 0)
        krPlayTextureMovie(obj);
    return 0;
}

double krTextureMovieGetSpeed(KrObj* obj) {
    KrTextureMovie* movie = textureMovieOf(obj);
    return movie != nullptr ? movie->speed : -1.0;
}

// --- MovieTexture node -------------------------------------------------------------------------

KrMwMovieTexture* krGFnewKrMwMovieTexture() {
    KrMwMovieTexture* node =
        newRecord(__func__, kNodeNoMemory, krGFinitKrMwMovieTexture, krGFclearKrMwMovieTexture);
    // initNodeFields leaves playState alone; 0 means not yet worked out, and movieTexturePlayState
    // then falls back to 1.
    if (node != nullptr)
        node->playState = 0;
    return node;
}

int krGFinitKrMwMovieTexture(KrMwMovieTexture* node) {
    return initAttrNode(kMovieTextureKind, node);
}
int krGFclearKrMwMovieTexture(KrMwMovieTexture* node) {
    return clearAttrNode(kMovieTextureKind, node);
}
int krGFdeleteKrMwMovieTexture(KrMwMovieTexture* node) {
    return deleteRecord(node, krGFclearKrMwMovieTexture);
}
int krGFcopyKrMwMovieTexture(KrMwMovieTexture* dst, const KrMwMovieTexture* src) {
    return copyAttrNode(kMovieTextureKind, dst, src);
}
KrMwMovieTexture* krGFnewCopyKrMwMovieTexture(const KrMwMovieTexture* src) {
    return newCopyRecord(src, krGFnewKrMwMovieTexture, krGFcopyKrMwMovieTexture,
                         krGFdeleteKrMwMovieTexture);
}

int krGFshallowCopyKrMwMovieTexture(KrMwMovieTexture* dst, const KrMwMovieTexture* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    if (krGFshallowCopyKrMwAttrNode(&dst->head, &src->head) != 0)
        return -1;
    // Unlike krGFcopyKrMwMovieTexture, the URL list is copied as a struct, so both records share
    // its entries, and movie and texture are taken even when null.
    dst->url = src->url;
    copyValues(dst, src);
    dst->movie = src->movie;
    dst->texture = src->texture;
    return 0;
}

int krGFattachMovieTextureToShape(KrObj* obj, KrMwMovieTexture* node) {
    if (int result = attachNodeToShape(kMovieTextureKind, obj, node); result != 0)
        return result;
    // Duration uses the attached movie's frames and this node's speed.
    if (node->movie != nullptr)
        node->duration = movieDuration(node->movie->frameCount, node->speed);
    return 0;
}
int krGFdetachMovieTextureFromShape(KrObj* obj, KrMwMovieTexture* node) {
    return detachNodeFromShape(kMovieTextureKind, obj, node);
}
int krGFaddMovieTextureToWorld(KrWorld* world, KrMwMovieTexture* node) {
    return addNodeToWorld(kMovieTextureKind, __func__, world, node);
}
int krGFremoveMovieTextureFromWorld(KrMwMovieTexture* node) {
    return removeNodeFromWorld(kMovieTextureKind, __func__, node);
}

int krSFsetMovieTextureField(KrNode* node, int fieldKind, int dataType, void* value) {
    KR_RECORD_REQUIRE(node != nullptr && value != nullptr);
    KrMwMovieTexture* movieTexture = nodeOf(node);
    bool urlUnchanged = false;
    int result = 0;
    switch (fieldKind) {
    case krGEfieldLoop:
        result = krSFsetMovieTextureLoop(movieTexture, dataType, value);
        break;
    case krGEfieldSpeed:
        result = krSFsetMovieTextureSpeed(movieTexture, dataType, value);
        break;
    case krGEfieldStartTime:
        result = krSFsetMovieTextureStartTime(movieTexture, dataType, value);
        break;
    case krGEfieldStopTime:
        result = krSFsetMovieTextureStopTime(movieTexture, dataType, value);
        break;
    case krGEfieldUrl:
        // Compared before the set, which replaces the node's list; any other data type fails the
        // set.
        urlUnchanged = dataType == krGEmfString &&
                       sameUrls(*movieTexture, *static_cast<const KrMFString*>(value));
        result = krSFsetMovieTextureUrl(movieTexture, dataType, value);
        break;
    default:
        // An unknown field is refused before any owner is touched.
        return refuseSettingFieldKind("krSFsetMovieTextureField", fieldKind);
    }
    if (result != 0)
        return result;
    // Owners are updated only after the node's own value is set.
    return updateOwners(movieTexture, fieldKind, urlUnchanged);
}

int krSFgetMovieTextureField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    KR_RECORD_REQUIRE(node != nullptr && pDataType != nullptr && ppValue != nullptr);
    KrMwMovieTexture* movieTexture = nodeOf(node);
    switch (fieldKind) {
    case krGEfieldLoop:
        return krSFgetMovieTextureLoop(movieTexture, pDataType, ppValue);
    case krGEfieldSpeed:
        return krSFgetMovieTextureSpeed(movieTexture, pDataType, ppValue);
    case krGEfieldStartTime:
        return krSFgetMovieTextureStartTime(movieTexture, pDataType, ppValue);
    case krGEfieldStopTime:
        return krSFgetMovieTextureStopTime(movieTexture, pDataType, ppValue);
    default:
        *pDataType = krGEnoFieldType;
        *ppValue = nullptr;
        // Worded as the set's refusal, not as the shared get refusal.
        return refuseSettingFieldKind("krSFgetMovieTextureField", fieldKind);
    }
}

int krSFgetMovieTextureLoop(KrMwMovieTexture* node, int* pDataType, void** ppValue) {
    KR_RECORD_REQUIRE(node != nullptr);
    return handOut(krGEsfBool, &node->loop, pDataType, ppValue);
}

int krSFgetMovieTextureSpeed(KrMwMovieTexture* node, int* pDataType, void** ppValue) {
    KR_RECORD_REQUIRE(node != nullptr);
    // The record keeps a float; an SFFloat reader takes a double.
    node->speedReadOut = node->speed;
    return handOut(krGEsfFloat, &node->speedReadOut, pDataType, ppValue);
}

int krSFgetMovieTextureStartTime(KrMwMovieTexture* node, int* pDataType, void** ppValue) {
    KR_RECORD_REQUIRE(node != nullptr);
    return handOut(krGEsfTime, &node->startTime, pDataType, ppValue);
}

int krSFgetMovieTextureStopTime(KrMwMovieTexture* node, int* pDataType, void** ppValue) {
    KR_RECORD_REQUIRE(node != nullptr);
    return handOut(krGEsfTime, &node->stopTime, pDataType, ppValue);
}

// A value of another data type would be read in the wrong layout: refused.
#define MOVIE_FIELD_TYPE(expected)                                                                 \
    do {                                                                                           \
        KR_RECORD_REQUIRE(node != nullptr && value != nullptr);                                    \
        if (dataType != (expected))                                                                \
            return -1;                                                                             \
    } while (0)

int krSFsetMovieTextureLoop(KrMwMovieTexture* node, int dataType, void* value) {
    MOVIE_FIELD_TYPE(krGEsfBool);
    node->loop = *static_cast<const KrSFBool*>(value);
    // Resetting playState lets movieTexturePlayState work the state out anew rather than keep a
    // held one.
    node->playState = 0;
    return 0;
}

int krSFsetMovieTextureSpeed(KrMwMovieTexture* node, int dataType, void* value) {
    MOVIE_FIELD_TYPE(krGEsfFloat);
    // Narrowed to float for the record; the speed set does not reset playState.
    node->speed = static_cast<float>(*static_cast<const KrSFFloat*>(value));
    node->speedReadOut = node->speed;
    return 0;
}

int krSFsetMovieTextureStartTime(KrMwMovieTexture* node, int dataType, void* value) {
    MOVIE_FIELD_TYPE(krGEsfTime);
    node->startTime = *static_cast<const KrSFTime*>(value);
    node->playState = 0;
    return 0;
}

int krSFsetMovieTextureStopTime(KrMwMovieTexture* node, int dataType, void* value) {
    MOVIE_FIELD_TYPE(krGEsfTime);
    node->stopTime = *static_cast<const KrSFTime*>(value);
    node->playState = 0;
    return 0;
}

int krSFsetMovieTextureUrl(KrMwMovieTexture* node, int dataType, void* value) {
    MOVIE_FIELD_TYPE(krGEmfString);
    // declaringEntry is passed on to the shared replacement, with the message for a failed load.
    return replaceUrlList(node->url, *static_cast<const KrMFString*>(value), node->declaringEntry,
                          "krSFsetMovieTextureUrl: krWwwLoadFile( ) failed.");
}

#undef MOVIE_FIELD_TYPE

// --- Frame loop ---------------------------------------------------------------------------------

int32_t movieDuration(int32_t frameCount, double speed) {
    // A still movie never ends: its duration is unknown rather than infinite.
    if (speed == 0.0)
        return -1;
    // 0.25 s a frame. Example: 40 frames at speed 2 give 5 s, at speed -1 give -10; 10 frames at
    // speed 3 give 0.83, cut to 0.
    const double seconds = frameCount * 0.25 / speed;
    // A speed so small that the seconds leave the int32_t range also gives -1.
    if (!std::isfinite(seconds) ||
        std::fabs(seconds) >= double(std::numeric_limits<int32_t>::max()))
        return -1;
    return static_cast<int32_t>(seconds);
}

int32_t movieTexturePlayState(KrMwMovieTexture& node, double now) {
    const double start = node.startTime;
    const double stop = node.stopTime;
    int32_t duration = node.duration;
    if (node.movie != nullptr) {
        // With a movie, the duration is worked out afresh on each call and stored in the node.
        duration = movieDuration(node.movie->frameCount, node.speed);
        node.duration = duration;
    }
    if (now < start)
        return 0;
    // Only a stop time after the start ends play. Example: start 10, stop 20, duration 5, no loop:
    // now 12 gives 1, now 16 gives 0.
    if (start < stop) {
        if (now >= stop)
            return 0;
        if (node.loop != 0 || duration == -1)
            return 1;
        return now >= start + duration ? 0 : 1;
    }
    // A stop time at or before the start is ignored. Example: start 10, stop 5, duration 5, no
    // loop: now 16 gives 2, finished.
    if (node.loop == 0 && duration != -1 && now >= start + duration)
        return 2;
    // Otherwise the state found by the last update stands, or 1 if none was found.
    return node.playState != 0 ? node.playState : 1;
}

int krSFupdateMovieTexture(tagSNode* nodes) {
    for (tagSNode* cell = nodes; cell != nullptr; cell = cell->next) {
        // Empty cells are skipped; the first node whose update fails stops the walk with its
        // result.
        if (cell->data == nullptr)
            continue;
        if (int result = updateNode(static_cast<KrMwMovieTexture*>(cell->data)); result != 0)
            return result;
    }
    return 0;
}
