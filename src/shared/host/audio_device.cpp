#include "host/audio_device.h"

namespace {
// Process-wide, as the one audio device of the process would be: what every
// "has this sound finished" question is answered.
int finishedAnswer = 1;

int needsChannel(int handle) {
    return handle >= 0 ? 0 : -1;
}
} // namespace

int audioDeviceStop(int handle) {
    return needsChannel(handle);
}
int audioDeviceSetVolume(int handle, double) {
    return needsChannel(handle);
}
int audioDeviceSetPan(int handle, double) {
    return needsChannel(handle);
}
int audioDeviceSetPitch(int handle, double) {
    return needsChannel(handle);
}

int audioDeviceSoundLength(const char*) {
    return 0;
}

int audioDeviceHasFinished(int) {
    return finishedAnswer;
}

int audioDeviceSetFinished(int finished) {
    const int previous = finishedAnswer;
    finishedAnswer = finished != 0 ? 1 : 0;
    return previous;
}

void audioDeviceDescriptionSet(const char*) {}
void audioDeviceDescriptionRemoved(const char*) {}
