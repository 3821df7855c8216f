/*
 * Checks the AmbientSound writer. An object with a bounding cube and one sound leaf is written as
 * a Sound whose AudioClip carries the leaf's url and loop. maxFront and maxBack are both taken
 * from half the cube's diagonal. The fixture holds the object and deletes its leaves and the
 * object in TearDown, then the writer's use list.
 */
#include "writer/sound_writer.h"

#include <string>

#include "base/memory.h"
#include "base/node_types.h"
#include "host/url_cache.h"
#include "nodes/sound_leaf.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "writer_fixture.h"
#include "writer_notices.h"

namespace {

class SoundWriterTest : public WriterOutputTest {
  protected:
    void TearDown() override {
        if (object != nullptr) {
            krDeleteAllLeaf(object->firstLeaf);
            object->firstLeaf = object->lastLeaf = nullptr;
            krGFdeleteKrObj(object);
        }
        krPFdumpDeleteUseList();
        WriterOutputTest::TearDown();
    }

    // An AmbientSound object as the reader leaves it, its cube from min to max.
    KrSoundLeaf* ambientSound(const double (&min)[3], const double (&max)[3],
                              const char* defName = nullptr) {
        object = krGFnewKrObj(krGEAmbientSound, "AmbientSound");
        object->head.vrmlVersion = 2;
        if (defName != nullptr)
            object->head.comment[1] = krStrdup(defName);
        for (int axis = 0; axis < 3; ++axis) {
            // Only local_min and local_max are set; they alone decide the written ranges.
            object->boundingCube.edit().local_min[axis] = min[axis];
            object->boundingCube.edit().local_max[axis] = max[axis];
        }
        KrLeaf* leaf = krNewSoundLeaf();
        krAddLeaf(object, 0, leaf);
        return reinterpret_cast<KrSoundLeaf*>(leaf);
    }

    KrObj* object = nullptr;
    // A url cache entry owned by the test; a leaf points at it only while being written.
    KrUrlHash entry{};
};

TEST_F(SoundWriterTest, WritesASoundWithItsClipReachingHalfTheCubesDiagonal) {
    // The diagonal from (0, 0, 0) to (2, 2, 1) is sqrt(4 + 4 + 1) = 3, so both ranges are 1.5.
    KrSoundLeaf* leaf = ambientSound({0, 0, 0}, {2, 2, 1}, "Chime");
    entry.url = const_cast<char*>("bell.wav");
    leaf->soundFile = &entry;
    leaf->loop = 1;
    ASSERT_EQ(krPF1to2dumpAmbientSound(object), 0);
    // The pointer is cleared right after writing, so the leaf no longer holds the test's entry
    // when TearDown deletes it.
    leaf->soundFile = nullptr;
    EXPECT_EQ(written(), "DEF Chime Sound {\n"
                         "\tsource AudioClip {\n"
                         "\t\turl  \"bell.wav\"\n"
                         "\t\tloop TRUE\n"
                         "\t}\n"
                         "\tmaxFront 1.5\n"
                         "\tmaxBack  1.5\n"
                         "}\n");
}

TEST_F(SoundWriterTest, WithoutFileAndLoopTheClipIsEmpty) {
    // A zero-size cube gives 0 for both ranges; with no file and no loop the AudioClip body is
    // empty, opened and closed on two lines.
    ambientSound({0, 0, 0}, {0, 0, 0});
    ASSERT_EQ(krPF1to2dumpAmbientSound(object), 0);
    EXPECT_EQ(written(), "Sound {\n"
                         "\tsource AudioClip {\n"
                         "\t}\n"
                         "\tmaxFront 0\n"
                         "\tmaxBack  0\n"
                         "}\n");
}

} // namespace
