/*
 * Tests the movie texture of a scene object: the frame stepping driven by a queued time-out, and
 * the MovieTexture node that starts and stops that movie from its startTime, stopTime, loop and
 * speed fields. A fixture builds a world with one face leaf whose texture and movie point at each
 * other. A manual clock makes time pass only when a test calls runFor or frameAt, and the world's
 * time-out list is read back to see which frame step is queued. The node fixture builds on the
 * movie fixture and records each isActive event the node sends.
 */
#include "nodes/movie_texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "event_recorder.h"
#include "host/links.h"
#include "host/startup.h"
#include "nodes/shape.h"
#include "nodes/texture.h"
#include "nodes/time_sensor.h"
#include "nodes/timeout.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

// A world with one object whose face leaf shows a movie, and a clock that
// moves only when a test moves it.
class MovieTest : public ::testing::Test {
  protected:
    // Flags are reset first so no state from an earlier test leaks in. An ASSERT here ends SetUp
    // early, but TearDown still runs on whatever was built.
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        krSetCurrentWorld(world);
        ASSERT_EQ(krNewKrObj(world, &obj, 1), 0);
        ASSERT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        krAddLeaf(obj, 0, krNewFaceLeaf());
        // The face leaf added at index 0 is the object's first leaf, and its texture is the one
        // the movie draws into.
        texture = &reinterpret_cast<KrShape*>(obj->firstLeaf)->texture.edit();
        texture->image = krWwwLoadFile("file:///clips/film.avi", krUrlParentAbsolute());
        ASSERT_NE(texture->image, nullptr);
        movie = krNewMovie();
        ASSERT_NE(movie, nullptr);
        // Ten frames, numbered 0 to 9, give the wrap and clamp tests a known last frame.
        movie->frameCount = 10;
        movie->object = obj;
        // The movie and the texture are linked both ways, and the movie also knows its object, so
        // the krTextureMovie calls can reach the movie from the object alone.
        movie->texture = texture;
        texture->movie = movie;
    }
    void TearDown() override {
        // The world is deleted before the current world is cleared, and the flags are reset again
        // for the next test.
        EXPECT_EQ(krDeleteWorld(world), 0);
        krSetCurrentWorld(nullptr);
        krResetFlags();
    }

    // The intervals of the world's queued handlers, in queue order.
    std::vector<uint32_t> queuedIntervals() const {
        // Walks the singly linked time-out list of the world from its head; an empty vector means
        // no frame step is queued.
        std::vector<uint32_t> intervals;
        for (KrTimeOutHandlerList* h = world->timeOuts; h != nullptr; h = h->next)
            intervals.push_back(h->interval);
        return intervals;
    }

    // Moves the manual clock forward, then runs one wake-up pass, which fires each time-out that
    // has come due. With the default 4 frames a second, runFor(250) is one step.
    void runFor(int32_t milliseconds) {
        clock.advance(milliseconds);
        ASSERT_EQ(krWakeUpTask(world), 0);
    }

    // The clock starts at a fixed time so that every tick in a test comes from runFor or frameAt.
    KrManualClock clock{{1000, 0}};
    KrWorld* world = nullptr;
    KrObj* obj = nullptr;
    KrTexture* texture = nullptr;
    KrTextureMovie* movie = nullptr;
    // Collects the warnings the code prints, so a test can compare them as text.
    KrDiagnosticCapture capture;
};

TEST_F(MovieTest, NewMovieHoldsTheDefaults) {
    EXPECT_EQ(movie->play, 1);
    EXPECT_EQ(movie->width, 128);
    EXPECT_EQ(movie->height, 128);
    EXPECT_EQ(movie->frameRate, 4.0);
    EXPECT_EQ(movie->loop, 1);
    EXPECT_EQ(movie->speed, 1.0);
    EXPECT_EQ(movie->paused, 0);
    EXPECT_EQ(movie->handler, nullptr);
}

// Each case expects an interval of 1000 / (frameRate × |speed|) ms: 1000 / (4 × 1) = 250, and 1000
// / (4 × 2) = 125 at speed −2. At speed 0.00005 that would be 5,000,000 ms, yet no step is
// expected. A zero or negative frame rate also queues nothing.
TEST_F(MovieTest, PlayingSchedulesOneFrameStepAtTheIntervalOfRateAndSpeed) {
    struct {
        double speed;
        double frameRate;
        std::vector<uint32_t> intervals;
    } cases[] = {
        {1.0, 4.0, {250}}, {-2.0, 4.0, {125}}, {0.00005, 4.0, {}}, // too slow to step
        {1.0, 0.0, {}}, // no frame rate: nothing to step at
        {1.0, -5.0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        movie->speed = c.speed;
        movie->frameRate = c.frameRate;
        EXPECT_EQ(krPlayTextureMovie(obj), 0);
        EXPECT_EQ(queuedIntervals(), c.intervals);
        EXPECT_EQ(movie->paused, 0);
        // Playing again replaces the step rather than adding one.
        EXPECT_EQ(krPlayTextureMovie(obj), 0);
        EXPECT_EQ(queuedIntervals(), c.intervals);
        // Pausing must empty the queue in every case, so the next case starts with no time-out
        // left.
        krPauseTextureMovie(obj);
        EXPECT_TRUE(queuedIntervals().empty());
    }
}

// Two 250 ms runs from frame 0 make two steps. The speed change must re-queue the step at 125 ms
// without a new play call.
TEST_F(MovieTest, FrameStepsRunForwardsAndBackwardsOnTheClock) {
    ASSERT_EQ(krPlayTextureMovie(obj), 0);
    runFor(250);
    runFor(250);
    EXPECT_EQ(krTextureMovieGetFrame(obj), 2);
    ASSERT_EQ(krTextureMovieSetSpeed(obj, -2.0), 0);
    EXPECT_EQ(queuedIntervals(), std::vector<uint32_t>{125});
    runFor(125);
    runFor(125);
    runFor(125);
    // Backwards from 2: 1, 0, then round to the last frame.
    EXPECT_EQ(krTextureMovieGetFrame(obj), 9);
}

// Starting at frame 8, the first step reaches the last frame. The next step finds no further
// frame, so the movie pauses and drops its handler and its queued time-out.
TEST_F(MovieTest, WithoutLoopTheLastFrameStopsTheMovieAndItsTimeOut) {
    movie->loop = 0;
    movie->currentFrame = 8;
    ASSERT_EQ(krPlayTextureMovie(obj), 0);
    runFor(250);
    EXPECT_EQ(krTextureMovieGetFrame(obj), 9);
    runFor(250);
    EXPECT_EQ(movie->paused, 1);
    EXPECT_EQ(movie->handler, nullptr);
    EXPECT_TRUE(queuedIntervals().empty());
    runFor(1000);
    EXPECT_EQ(krTextureMovieGetFrame(obj), 10);
}

// With loop set, stepping past frame 9 wraps to 0.
TEST_F(MovieTest, StepsWrapAndClampAsTheLoopFlagSays) {
    movie->currentFrame = 9;
    ASSERT_EQ(krTexureMovieNextFrame(obj), 0);
    EXPECT_EQ(movie->currentFrame, 0);
    movie->loop = 0;
    ASSERT_EQ(krTexureMoviePrevFrame(obj), 0);
    EXPECT_EQ(movie->currentFrame, 9);
    // With loop cleared, SetFrame clamps its argument to 0..frameCount−1: 25 becomes 9 and −3
    // becomes 0.
    ASSERT_EQ(krTexureMovieSetFrame(obj, 25), 0);
    EXPECT_EQ(movie->currentFrame, 9);
    ASSERT_EQ(krTexureMovieSetFrame(obj, -3), 0);
    EXPECT_EQ(movie->currentFrame, 0);
}

// An object whose leaves carry no movie gets −1 from the int and speed queries, and 0 from IsLoop.
TEST_F(MovieTest, ObjectWithoutMovieAnswersWithTheFailureValues) {
    KrObj* plain = nullptr;
    ASSERT_EQ(krNewKrObj(world, &plain, 1), 0);
    ASSERT_EQ(krMakeItTopObj(plain, "scene.wrl"), 0);
    EXPECT_EQ(krPlayTextureMovie(plain), -1);
    EXPECT_EQ(krPauseTextureMovie(plain), -1);
    EXPECT_EQ(krTextureMovieGetFrame(plain), -1);
    EXPECT_EQ(krTextureMovieGetFrameNum(plain), -1);
    EXPECT_EQ(krTextureMovieIsLoop(plain), 0);
    EXPECT_EQ(krTextureMovieGetSpeed(plain), -1.0);
}

TEST_F(MovieTest, DeletingTheMovieTakesItsFrameStepOutOfTheQueue) {
    ASSERT_EQ(krPlayTextureMovie(obj), 0);
    ASSERT_EQ(queuedIntervals().size(), 1u);
    // The texture's link is cleared first so that the texture keeps no pointer to the freed movie.
    texture->movie = nullptr;
    krDeleteTextureMovie(movie);
    EXPECT_TRUE(queuedIntervals().empty());
    // A full second of wake-ups must then run cleanly, as runFor asserts, with no step left behind
    // to fire.
    runFor(1000);
}

TEST_F(MovieTest, SetupOfAStillImageMakesNoMovie) {
    texture->movie = nullptr;
    krDeleteTextureMovie(movie);
    // The viewer of the converter reports nothing about the image.
    EXPECT_EQ(krSetupTextureMovie(obj), 0);
    // Setup returns success but attaches no new movie to the texture.
    EXPECT_EQ(texture->movie, nullptr);
}

// --- MovieTexture node ---------------------------------------------------------------------

class MovieTextureNodeTest : public MovieTest {
  protected:
    // The node is added to the world's list of movie texture nodes, which frameAt updates. It is
    // then linked both ways to the fixture's movie and texture.
    void SetUp() override {
        MovieTest::SetUp();
        node = krGFnewKrMwMovieTexture();
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(krGFaddMovieTextureToWorld(world, node), 0);
        node->speed = 1.0f;
        movie->frameCount = 40; // 10 seconds at 4 frames a second
        movie->node = node;
        node->movie = movie;
        node->texture = texture;
        // The recorder hears only the node's isActive field, as SFBool events.
        recorder.listenTo(&node->head.head, krGEfieldIsActive, krGEsfBool);
    }

    void set(int kind, int dataType, void* value) {
        ASSERT_EQ(krGFsetNodeField(&node->head.head, nullptr, kind, dataType, value), 0);
    }

    // Moves the clock to the time and runs the frame loop.
    std::vector<std::string> frameAt(double seconds) {
        // The time is given in seconds as an SFTime double and converted to the clock's own type,
        // so tests can name times such as 9.5 or 19.99.
        KrTime time{};
        krGFconvKrSFTime2KrTime(&time, &seconds);
        clock.set(time);
        // One update pass over the world's node list. take() then returns, and clears, the events
        // sent since the last call.
        EXPECT_EQ(krSFupdateMovieTexture(world->movieTextureNodes), 0);
        return recorder.take();
    }

    EventRecorder recorder;
    KrMwMovieTexture* node = nullptr;
};

using Events = std::vector<std::string>;

TEST_F(MovieTextureNodeTest, IsActiveOnStartToStopAndSentOncePerChange) {
    double start = 10, stop = 20;
    set(krGEfieldStartTime, krGEsfTime, &start);
    set(krGEfieldStopTime, krGEsfTime, &stop);
    EXPECT_EQ(frameAt(9), (Events{"isActive FALSE"})); // a new node says it is active
    // Nothing is sent while isActive keeps its value; each change is sent only once.
    EXPECT_EQ(frameAt(9.5), Events{});
    EXPECT_EQ(frameAt(10), (Events{"isActive TRUE"}));
    EXPECT_EQ(queuedIntervals(), std::vector<uint32_t>{250}); // the movie plays
    EXPECT_EQ(frameAt(15), Events{});
    EXPECT_EQ(frameAt(19.99), Events{});
    // Being active ends exactly at stopTime: 19.99 is still active and 20 is not. Stopping also
    // clears the queued step.
    EXPECT_EQ(frameAt(20), (Events{"isActive FALSE"}));
    EXPECT_TRUE(queuedIntervals().empty());
    EXPECT_EQ(frameAt(25), Events{});
}

TEST_F(MovieTextureNodeTest, WithoutStopTimeTheMovieEndsAfterItsDuration) {
    double start = 10;
    set(krGEfieldStartTime, krGEsfTime, &start);
    frameAt(10);
    EXPECT_EQ(node->playState, 1);
    // Duration is 40 frames / 4 frames a second / speed 1 = 10 s. So with no stop time the movie
    // ends at 10 + 10 = 20, and playState goes from 1 (playing) to 2 (ended).
    EXPECT_EQ(node->duration, 10);
    EXPECT_EQ(frameAt(20), (Events{"isActive FALSE"}));
    EXPECT_EQ(node->playState, 2);
    // Ended stays ended until loop, startTime or stopTime is set.
    frameAt(30);
    EXPECT_EQ(node->playState, 2);
    KrSFBool loop = 1;
    set(krGEfieldLoop, krGEsfBool, &loop);
    // Setting loop puts playState back to 0. The next update, at 31, is past startTime, so the
    // node becomes active again.
    EXPECT_EQ(node->playState, 0);
    EXPECT_EQ(frameAt(31), (Events{"isActive TRUE"}));
}

TEST_F(MovieTextureNodeTest, SpeedZeroGivesAnUnknownDurationRatherThanADivisionByZero) {
    // The expected values follow 40 / (4 × speed): 10 at speed 1.0, and −5 at −2.0, where the sign
    // is kept. At speed 0, −1 stands for an unknown duration.
    EXPECT_EQ(movieDuration(40, 0.0), -1);
    EXPECT_EQ(movieDuration(40, 1.0), 10);
    EXPECT_EQ(movieDuration(40, -2.0), -5);
    double speed = 0.0;
    set(krGEfieldSpeed, krGEsfFloat, &speed);
    double start = 10;
    set(krGEfieldStartTime, krGEsfTime, &start);
    frameAt(1000);
    // With an unknown duration no end time can be reached, so even at 1000 s the node stays in
    // playState 1.
    EXPECT_EQ(node->duration, -1);
    EXPECT_EQ(node->playState, 1);
}

// The speed field is stored as a float, but both set and get pass it through a double. 2.5 is
// exactly representable as a float, so both equality checks are exact.
TEST_F(MovieTextureNodeTest, SpeedCrossesTheSingleFloatFieldAsADouble) {
    double speed = 2.5;
    set(krGEfieldSpeed, krGEsfFloat, &speed);
    EXPECT_EQ(node->speed, 2.5f);
    int dataType = 0;
    void* value = nullptr;
    ASSERT_EQ(krGFgetNodeField(&node->head.head, nullptr, krGEfieldSpeed, &dataType, &value), 0);
    EXPECT_EQ(dataType, krGEsfFloat);
    EXPECT_EQ(*static_cast<double*>(value), 2.5);
}

TEST_F(MovieTextureNodeTest, SpeedPassesOnToTheMoviesOfTheOwners) {
    // Attaching the node to the shape makes the object's movie one of the node's owners. The speed
    // set on the node must then reach that movie.
    ASSERT_EQ(krGFattachMovieTextureToShape(obj, node), 0);
    ASSERT_EQ(krPlayTextureMovie(obj), 0);
    double speed = 2.0;
    set(krGEfieldSpeed, krGEsfFloat, &speed);
    EXPECT_EQ(movie->speed, 2.0);
    // The speed change updates the duration to 40 / 4 / 2 = 5 s. It also swaps the queued 250 ms
    // step for a 1000 / (4 × 2) = 125 ms one.
    EXPECT_EQ(node->duration, 5);
    EXPECT_EQ(queuedIntervals(), std::vector<uint32_t>{125});
}

TEST_F(MovieTextureNodeTest, EachFieldHasANamedGetter) {
    KrSFBool loop = 1;
    double speed = 2.5, start = 10, stop = 20;
    set(krGEfieldLoop, krGEsfBool, &loop);
    set(krGEfieldSpeed, krGEsfFloat, &speed);
    set(krGEfieldStartTime, krGEsfTime, &start);
    set(krGEfieldStopTime, krGEsfTime, &stop);
    struct {
        const char* name;
        int (*getter)(KrMwMovieTexture*, int*, void**);
        int dataType;
        double value;
    } cases[] = {
        {"loop", krSFgetMovieTextureLoop, krGEsfBool, 1},
        {"speed", krSFgetMovieTextureSpeed, krGEsfFloat, 2.5},
        {"startTime", krSFgetMovieTextureStartTime, krGEsfTime, 10},
        {"stopTime", krSFgetMovieTextureStopTime, krGEsfTime, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int dataType = 0;
        void* value = nullptr;
        ASSERT_EQ(c.getter(node, &dataType, &value), 0);
        EXPECT_EQ(dataType, c.dataType);
        ASSERT_NE(value, nullptr);
        // Bool values are read through KrSFBool and all others through double. Both are widened to
        // double so that one table can compare them.
        const double got = c.dataType == krGEsfBool ? *static_cast<KrSFBool*>(value)
                                                    : *static_cast<double*>(value);
        EXPECT_EQ(got, c.value);
    }
}

TEST_F(MovieTextureNodeTest, UrlIsRefusedOnGetAndUnknownKindsBothWays) {
    int dataType = 0;
    void* value = nullptr;
    // Getting url fails and leaves the out pointer null. Setting an unknown kind such as pitch
    // fails too, and each failure prints one warning naming the field.
    EXPECT_EQ(krGFgetNodeField(&node->head.head, nullptr, krGEfieldUrl, &dataType, &value), -1);
    EXPECT_EQ(value, nullptr);
    double anything = 0;
    EXPECT_EQ(krGFsetNodeField(&node->head.head, nullptr, krGEfieldPitch, krGEsfFloat, &anything),
              -1);
    EXPECT_EQ(capture.take(),
              "KrWarning: krSFgetMovieTextureField : invalid field kind. 'url'\n"
              "KrWarning: krSFsetMovieTextureField : invalid field kind. 'pitch'\n");
}

} // namespace
