// The audio device behind the 3D sound sources. No build of the library has
// one: no call here opens a channel or plays anything, the calls that need a
// channel only check its handle, and whether the device has finished a sound
// is a state that a test can set.
#pragma once

// 0 when the handle names a channel (not negative), else -1.
int audioDeviceStop(int handle);
int audioDeviceSetVolume(int handle, double volume);
int audioDeviceSetPan(int handle, double pan);
int audioDeviceSetPitch(int handle, double pitch);

// The length of a sound file in whole seconds; the device knows none, so 0.
int audioDeviceSoundLength(const char* localFile);

// Whether the device has finished the sound of the handle: 1 (nothing plays)
// unless a test said otherwise.
int audioDeviceHasFinished(int handle);
// What audioDeviceHasFinished answers from now on; the previous answer.
int audioDeviceSetFinished(int finished);

// Told when a source's description is set and when it is removed.
void audioDeviceDescriptionSet(const char* description);
void audioDeviceDescriptionRemoved(const char* description);
