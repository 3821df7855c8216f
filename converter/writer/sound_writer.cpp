/*
 * Writes a VRML 1.0 AmbientSound leaf as a VRML 2.0 Sound inside the object's Transform wrapper,
 * after the object's extension blocks. Both maxFront and maxBack get half the diagonal of the
 * object's local bounding cube. The AudioClip writes url and loop only when they are set, with
 * their names padded to one column.
 */
#include "sound_writer.h"

#include <cmath>

#include "extension_blocks.h"
#include "field_printing.h"
#include "field_width.h"
#include "host/url_cache.h"
#include "nodes/sound_leaf.h"
#include "output.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "writer.h"

namespace {

int writeExtensionBlocks(KrObj* object) {
    // Each block writer gets the object and 0. The first nonzero result stops the rest and is
    // returned.
    for (auto write : {krPF1to2dumpAttributes, krPF1to2dumpEventHandler, krPF1to2dumpPeriodicTask,
                       krPF1to2dumpSporadicTask, krPF1to2dumpScript})
        if (int result = write(object, 0); result != 0)
            return result;
    return 0;
}

void writeAudioClip(const KrSoundLeaf& leaf) {
    const char* url = leaf.soundFile != nullptr ? krGetUrl(leaf.soundFile) : nullptr;
    const bool writesUrl = url != nullptr;
    const bool writesLoop = leaf.loop != 0;
    krPF1to2dump("source AudioClip {");
    krPF1to2dumpIncIndent();
    // This is the width of the longer name that is written, so the values line up.
    const int width = widestWrittenName({{writesUrl, "url"}, {writesLoop, "loop"}});
    if (writesUrl)
        krPF1to2dumpSFString(url, krPF1to2dumpGetFieldName("url", width));
    if (writesLoop)
        krPF1to2dumpSFBool(leaf.loop, krPF1to2dumpGetFieldName("loop", width));
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
}

double cubeDiagonal(const KrObj& object) {
    const boundingCube& cube = object.boundingCube.get();
    double squares = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        // A cube from (0,0,0) to (2,2,1) gives sqrt(4+4+1) = 3, so the reach is 1.5.
        const double side = cube.local_max[axis] - cube.local_min[axis];
        squares += side * side;
    }
    return std::sqrt(squares);
}

} // namespace

int krPF1to2dumpAmbientSound(KrObj* object) {
    // Any other object writes nothing and returns 0.
    if (krPF1to2dumpIsLeaf(object) == 0 || !krIsSoundLeaf(object->firstLeaf))
        return 0;
    const auto& leaf = *reinterpret_cast<const KrSoundLeaf*>(object->firstLeaf);
    const double reach = cubeDiagonal(*object) / 2;
    // This is checked before the Transform is opened, so a left-out node writes no lines at all.
    if (!allFinite({&reach, 1}))
        return leaveOutNonFinite(object, "reach (maxFront, maxBack)");
    int transformState = 0;
    if (int result = krPF1to2dumpTransformNodeS(object, &transformState); result != 0)
        return result;
    if (int result = writeExtensionBlocks(object); result != 0)
        return result;
    krPF1to2dumpGroupingNode(object->head.comment[1], "Sound", 0);
    krPF1to2dumpIncIndent();
    writeAudioClip(leaf);
    // "maxBack " stands in the column of "maxFront".
    krPF1to2dumpSFFloat(reach, "maxFront");
    krPF1to2dumpSFFloat(reach, "maxBack ");
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    return krPF1to2dumpTransformNodeE(&transformState);
}
