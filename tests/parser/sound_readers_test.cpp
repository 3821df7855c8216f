/*
 * Checks the sound node readers against a real temporary sound file. A VRML 1 AmbientSound gives
 * an object with a sound leaf and a bounding cube. A VRML 2 Sound gives a leaf with default
 * values, or with the values of an AudioClip or MovieTexture source. The last test runs
 * parseMovie2Option over option strings. The fixture writes the file in SetUp and removes it in
 * TearDown, after the base fixture has released the world.
 */
#include "readers/sound_readers.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nodes/movie_texture.h"
#include "nodes/sound.h"
#include "nodes/sound_leaf.h"
#include "nodes/sound_source.h"
#include "readers/audio_clip_reader.h"
#include "readers/movie_texture_readers.h"
#include "scene/bounding_cube.h"
#include "scene/leaf.h"
#include "world_reader_fixture.h"
#include "writer_notices.h"

namespace {

using world_test::kVrml1;
using world_test::kVrml2;

class SoundReaderTest : public world_test::WorldReaderTest {
  protected:
    void SetUp() override {
        WorldReaderTest::SetUp();
        // The process id keeps parallel test processes from writing the same file.
        soundFile = std::filesystem::temp_directory_path() /
                    ("sound_reader_test_" + std::to_string(::getpid()) + ".wav");
        // The file only has to exist for the readers to find it, so four bytes are written.
        std::ofstream(soundFile, std::ios::binary) << "RIFF";
    }
    void TearDown() override {
        // The use list is released before the base TearDown.
        krPFdumpDeleteUseList();
        WorldReaderTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove(soundFile, ignored);
    }

    // Builds a VRML 1 text with one AmbientSound named Chime whose filename is the temporary file;
    // the fields given go inside the braces.
    std::string ambientSound(const std::string& fields) const {
        return std::string(kVrml1) + "DEF Chime AmbientSound { filename \"" + soundFile.string() +
               "\" " + fields + " }\n";
    }

    // Expects exactly one top object; returns null when there is none, so callers can ASSERT on
    // it.
    KrObj* onlyTop() {
        std::vector<KrObj*> objects = tops();
        EXPECT_EQ(objects.size(), 1u);
        return objects.empty() ? nullptr : objects[0];
    }

    std::filesystem::path soundFile;
};

TEST_F(SoundReaderTest, AmbientSoundMakesASoundObjectWithTheCubeItGives) {
    // Center (0,1,0) and size (2,2,2) give half-size 1 on each axis. So the cube runs from -1 to 1
    // on x and z, and from 0 to 2 on y, as checked below.
    ASSERT_EQ(read(ambientSound("bboxCenter 0 1 0 bboxSize 2 2 2 loop FALSE")), 0)
        << capture.text();
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->head.vrmlType, krGEAmbientSound);
    ASSERT_EQ(krIsSoundLeaf(object->firstLeaf), 1);
    const auto* leaf = reinterpret_cast<const KrSoundLeaf*>(object->firstLeaf);
    ASSERT_NE(leaf->soundFile, nullptr);
    EXPECT_EQ(std::string(krGetUrl(leaf->soundFile)), soundFile.string());
    // loop FALSE arrives as 0, while autoPlay is 1 even though the text never sets it.
    EXPECT_EQ(leaf->autoPlay, 1);
    EXPECT_EQ(leaf->loop, 0);
    const boundingCube* cube = krGetBoundingCube(object);
    ASSERT_NE(cube, nullptr);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(cube->local_min[axis], axis == 1 ? 0.0 : -1.0);
        EXPECT_EQ(cube->local_max[axis], axis == 1 ? 2.0 : 1.0);
    }
    EXPECT_EQ(world->soundObjects.count, 1);
    EXPECT_EQ(krGetSoundByName(world, "Chime"), object);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(SoundReaderTest, AmbientSoundWithoutFilenameMakesAnObjectWithoutLeaf) {
    // The object is still made and the read still returns 0. The missing filename shows up only as
    // the two failure messages below and as a missing leaf.
    ASSERT_EQ(read(std::string(kVrml1) + "AmbientSound { bboxSize 1 1 1 }\n"), 0);
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->firstLeaf, nullptr);
    const std::string text = capture.text();
    EXPECT_NE(text.find("krPFwwwLoadFile( ) failed."), std::string::npos) << text;
    EXPECT_NE(text.find("krPFnewKrLeaf( ) failed."), std::string::npos) << text;
}

TEST_F(SoundReaderTest, SoundWithoutFieldsHoldsTheDefaults) {
    ASSERT_EQ(read(std::string(kVrml2) + "Sound { }\n"), 0) << capture.text();
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->firstLeaf, nullptr);
    ASSERT_EQ(object->firstLeaf->leafType, krMwSoundLeaf);
    const auto* sound = reinterpret_cast<const KrMwSound*>(object->firstLeaf);
    // The default direction points along +z.
    EXPECT_EQ(sound->direction.z, 1.0);
    EXPECT_EQ(sound->intensity, 1.0f);
    EXPECT_EQ(sound->maxBack, 10.0f);
    EXPECT_EQ(sound->maxFront, 10.0f);
    EXPECT_EQ(sound->minBack, 1.0f);
    EXPECT_EQ(sound->minFront, 1.0f);
    EXPECT_EQ(sound->priority, 0.0f);
    EXPECT_EQ(sound->spatialize, 1);
    EXPECT_EQ(sound->audioClip, nullptr);
    EXPECT_EQ(sound->world, world);
    EXPECT_EQ(sound->source->kind, krSoundKindVrml2);
}

TEST_F(SoundReaderTest, SoundTakesItsAudioClipAndLeavesNoneInForceBehind) {
    const std::string file = std::string(kVrml2) +
                             "Sound { intensity 0.5 minFront 2 source DEF Clip AudioClip { "
                             "description \"bell\" loop TRUE pitch 2 url \"" +
                             soundFile.string() +
                             "\" } }\n"
                             "Sound { }\n";
    ASSERT_EQ(read(file), 0) << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(objects.size(), 2u);
    const auto* first = reinterpret_cast<const KrMwSound*>(objects[0]->firstLeaf);
    const auto* second = reinterpret_cast<const KrMwSound*>(objects[1]->firstLeaf);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->intensity, 0.5f);
    EXPECT_EQ(first->minFront, 2.0f);
    // The AudioClip's fields, URL and DEF name all reach the clip that the Sound keeps.
    const KrMwAudioClip* clip = first->audioClip;
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->description, "bell");
    EXPECT_EQ(clip->loop, 1);
    EXPECT_EQ(clip->pitch, 2.0f);
    ASSERT_EQ(clip->url.count, 1);
    EXPECT_EQ(std::string(krGetUrl(clip->url.entries[0])), soundFile.string());
    EXPECT_STREQ(clip->head.head.comment[1], "Clip");
    EXPECT_EQ(clip->head.head.world, world);
    // The source's values reach the 3D sound source.
    EXPECT_EQ(first->source->soundFile, clip->url.entries[0]);
    EXPECT_EQ(first->source->pitch, 2.0f);
    EXPECT_EQ(first->source->mediaType, 1);
    // The clip was in force only inside its Sound.
    EXPECT_EQ(second->audioClip, nullptr);
}

TEST_F(SoundReaderTest, SoundTakesAMovieTextureAsItsSource) {
    const std::string file = std::string(kVrml2) +
                             "Sound { source MovieTexture { loop TRUE speed 2 url \"" +
                             soundFile.string() + "\" } }\n";
    ASSERT_EQ(read(file), 0) << capture.text();
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    const auto* sound = reinterpret_cast<const KrMwSound*>(object->firstLeaf);
    ASSERT_NE(sound, nullptr);
    const KrMwMovieTexture* movie = sound->movieTexture;
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->loop, 1);
    EXPECT_EQ(movie->speed, 2.0f);
    // The MovieTexture's speed of 2 becomes the pitch of the sound source.
    EXPECT_EQ(sound->source->pitch, 2.0f);
    EXPECT_EQ(object->slots.get().pMovieTexture, movie);
}

// Parsing starts from the defaults 4 frames per second and 128 by 128, stopping at the first
// unknown keyword. In "depth=3, width=64" it stops at depth, so width stays 128. Bad values also
// keep the defaults: "64x" is not a clean number, and 99999999999 does not fit an int.
TEST(Movie2OptionTest, ReadsTheKeywordsItKnowsAndStopsAtOneItDoesNot) {
    struct {
        const char* option;
        double framesPerSec;
        int width;
        int height;
        const char* sound;
    } cases[] = {
        {"framesPerSec=10, width=64, height=32", 10, 64, 32, nullptr},
        {"width = 64,height=32", 4, 64, 32, nullptr},
        {"depth=3, width=64", 4, 128, 128, nullptr},
        {"sound=\\\"tune.wav\\\"", 4, 128, 128, "tune.wav"},
        {"width=64x, height=99999999999", 4, 128, 128, nullptr}, // bad values keep the defaults
        {"", 4, 128, 128, nullptr},
    };
    KrDiagnosticCapture capture;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // Every case starts from the same defaults, so each expected value can be read against
        // them.
        VpMovie2 movie{nullptr, 1, 4.0, 128, 128, nullptr};
        EXPECT_EQ(parseMovie2Option(movie, c.option), 0);
        EXPECT_EQ(movie.framesPerSec, c.framesPerSec);
        EXPECT_EQ(movie.width, c.width);
        EXPECT_EQ(movie.height, c.height);
        if (c.sound == nullptr)
            EXPECT_EQ(movie.sound, nullptr);
        else
            EXPECT_STREQ(movie.sound, c.sound);
        // Called in every case, including those where sound is still null.
        krFree(movie.sound);
    }
}

} // namespace
