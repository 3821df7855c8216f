#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "interruption.h"

namespace {

// The output being written; one at a time. A name known to the
// interruption lives on the heap, where it stays however it is handed on.
struct PendingOutput {
    std::string target;
    std::unique_ptr<std::string> temporary; // none: the stream writes the target itself
    bool holdOnCommit = false;
    // Written whole, waiting in its hidden file.
    std::string heldTarget;
    std::unique_ptr<std::string> held;
};

PendingOutput& pendingOutput() {
    static PendingOutput output;
    return output;
}

// How the output reaches the file named as its target.
enum class Placement { Replace, InPlace, Refused };

// A regular file (or none yet) is replaced. A device or a pipe cannot be
// (nor should be: /dev/null stays a device) and is written directly, also
// through a symbolic link. A link to anything else is the user's (or was
// planted there): writing through it would change a file nobody named.
Placement placementOf(const char* target, std::string& whyNot) {
    struct stat status;
    if (lstat(target, &status) != 0)
        return Placement::Replace;
    if (S_ISREG(status.st_mode)) {
        // A file its owner made read-only stays as it is, as an open for
        // writing would leave it.
        if (access(target, W_OK) != 0) {
            whyNot = std::strerror(errno);
            return Placement::Refused;
        }
        return Placement::Replace;
    }
    if (S_ISLNK(status.st_mode) &&
        (stat(target, &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))) {
        whyNot = "it is a symbolic link, and no output is written through one";
        return Placement::Refused;
    }
    if (S_ISDIR(status.st_mode)) {
        whyNot = std::strerror(EISDIR);
        return Placement::Refused;
    }
    return Placement::InPlace;
}

// The folder the target's file is made in, as the target names it.
std::string folderOf(std::string_view target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return slash == 0 ? "/" : std::string(target.substr(0, slash));
}

// Why the file beside the target could not be made. The output takes the
// target's place by a rename in its folder, so a folder that cannot be
// written refuses even a target that could: the folder is what to change.
std::string whyNoTemporary(std::string_view target, int error) {
    if (error == EACCES || error == EPERM || error == EROFS)
        return "its folder '" + folderOf(target) + "' cannot be written (" + std::strerror(error) +
               ")";
    return std::strerror(error);
}

void forgetPending() {
    PendingOutput& pending = pendingOutput();
    if (pending.temporary)
        forgetOnInterruption(pending.temporary->c_str());
    pending.temporary.reset();
    pending.target.clear();
}

} // namespace

std::string hiddenFilePattern(std::string_view target) {
    constexpr std::size_t kMostNameBytes = 200;
    const std::size_t slash = target.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view{} : target.substr(0, slash + 1);
    const std::string_view name =
        (slash == std::string_view::npos ? target : target.substr(slash + 1))
            .substr(0, kMostNameBytes);
    return std::string(folder) + "." + std::string(name) + ".XXXXXX";
}

mode_t modeFor(const char* target) {
    struct stat status;
    if (lstat(target, &status) == 0 && S_ISREG(status.st_mode))
        return status.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::FILE* openOutputFile(const char* target, std::string& whyNot) {
    PendingOutput& pending = pendingOutput();
    forgetPending();
    switch (placementOf(target, whyNot)) {
    case Placement::Refused:
        return nullptr;
    case Placement::InPlace:
        if (std::FILE* stream = std::fopen(target, "wb"))
            return stream;
        whyNot = std::strerror(errno);
        return nullptr;
    case Placement::Replace:
        break;
    }
    pending.temporary = std::make_unique<std::string>(hiddenFilePattern(target));
    const int descriptor = createRemovedOnInterruption(*pending.temporary);
    if (descriptor < 0) {
        whyNot = whyNoTemporary(target, errno);
        forgetPending();
        return nullptr;
    }
    // Without these permissions the file stays its owner's alone: still sound.
    (void)fchmod(descriptor, modeFor(target));
    std::FILE* stream = fdopen(descriptor, "wb");
    if (stream == nullptr) {
        whyNot = std::strerror(errno);
        close(descriptor);
        unlink(pending.temporary->c_str());
        forgetPending();
        return nullptr;
    }
    pending.target = target;
    return stream;
}

int commitOutputFile(std::FILE* stream) {
    PendingOutput& pending = pendingOutput();
    int error = 0;
    if (std::fclose(stream) != 0)
        error = errno != 0 ? errno : EIO;
    if (pending.temporary && error == 0 && pending.holdOnCommit) {
        dropHeldOutput();
        pending.heldTarget = std::move(pending.target);
        pending.held = std::move(pending.temporary);
        pending.target.clear();
        return 0;
    }
    if (pending.temporary) {
        if (error == 0 && rename(pending.temporary->c_str(), pending.target.c_str()) != 0)
            error = errno;
        if (error != 0)
            unlink(pending.temporary->c_str());
    }
    forgetPending();
    return error;
}

void abandonOutputFile(std::FILE* stream) {
    PendingOutput& pending = pendingOutput();
    std::fclose(stream);
    if (pending.temporary)
        unlink(pending.temporary->c_str());
    forgetPending();
}

void holdCommittedOutput(bool held) {
    pendingOutput().holdOnCommit = held;
}

std::unique_ptr<std::string> takeHeldOutput() {
    PendingOutput& pending = pendingOutput();
    pending.heldTarget.clear();
    return std::move(pending.held);
}

int placeHeldOutput() {
    PendingOutput& pending = pendingOutput();
    if (!pending.held)
        return 0;
    const int error = rename(pending.held->c_str(), pending.heldTarget.c_str()) == 0 ? 0 : errno;
    if (error != 0)
        unlink(pending.held->c_str());
    forgetOnInterruption(pending.held->c_str());
    pending.held.reset();
    pending.heldTarget.clear();
    return error;
}

void dropHeldOutput() {
    PendingOutput& pending = pendingOutput();
    if (!pending.held)
        return;
    unlink(pending.held->c_str());
    forgetOnInterruption(pending.held->c_str());
    pending.held.reset();
    pending.heldTarget.clear();
}
