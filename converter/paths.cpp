/*
 * Builds absolute file names from the working folder by resolving "." and ".." in the text alone,
 * resolves names through links with std::filesystem, and wraps the folder calls the converter
 * uses. krPFdumpMkDir records each folder it actually creates in one process-wide list;
 * removeFoldersMadeByRun takes them away newest first after a failure and keepFoldersMadeByRun
 * forgets them after a success.
 */
#include "paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "writer_notices.h"

namespace {

constexpr char kSeparator = '/';

// The folders this run made for its output, oldest first, so that a run
// that fails takes away what it added and nothing else.
std::vector<std::string>& foldersMadeByRun() {
    // A function-local static shared by krPFdumpMkDir and the remove and keep calls.
    static std::vector<std::string> folders;
    return folders;
}

std::optional<std::string> workingFolder() {
    std::vector<char> buffer(1024);
    // The buffer doubles, 1024, 2048 and so on, for as long as getcwd fails with ERANGE; any other
    // failure is reported.
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) {
            krPFdumpError("getcwd: %s", std::strerror(errno));
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

// Applies the components of relative to base (which holds no trailing
// separator; empty stands for the root). False when ".." climbs above it.
bool applyComponents(std::string& base, std::string_view relative) {
    // For example base "/home/u" and relative "../x/./y" give "/home/x/y"; empty components from
    // "//" are skipped like ".".
    while (!relative.empty()) {
        const std::size_t end = relative.find(kSeparator);
        const std::string_view component = relative.substr(0, end);
        relative = end == std::string_view::npos ? std::string_view{} : relative.substr(end + 1);
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            const std::size_t last = base.rfind(kSeparator);
            // From base "/a" a ".." leaves "", the root; a further ".." finds no separator and
            // fails.
            if (last == std::string::npos || base.size() == 0) {
                return false;
            }
            base.erase(last);
            continue;
        }
        base += kSeparator;
        base += component;
    }
    return true;
}

} // namespace

// A ":\" anywhere in the name counts, as in "C:\dir\a.wrl".
bool isAbsoluteFile(std::string_view name) {
    return (!name.empty() && name.front() == kSeparator) ||
           name.find(":\\") != std::string_view::npos;
}

// With working folder "/home/u", "sub/../a.wrl" gives "/home/u/a.wrl".
std::optional<std::string> absoluteFile(std::string_view name) {
    std::string result;
    std::string_view rest = name;
    if (isAbsoluteFile(name)) {
        const std::size_t drive =
            name.front() == kSeparator ? std::string_view::npos : name.find(':');
        // The drive prefix up to and with ':' is kept as it is and only the rest is resolved.
        if (drive != std::string_view::npos) {
            result = name.substr(0, drive + 1);
            rest = name.substr(drive + 1);
        }
        // A rest without '/' has nothing to resolve, so the name comes back unchanged, as
        // "C:\dir\a.wrl" does.
        if (rest.find(kSeparator) == std::string_view::npos) {
            return std::string(name);
        }
    } else {
        std::optional<std::string> cwd = workingFolder();
        if (!cwd) {
            return std::nullopt;
        }
        // A working folder of "/" becomes the empty base, which stands for the root, so the result
        // does not begin with "//".
        result = *cwd == "/" ? std::string() : *cwd;
    }
    const std::size_t driveLength = result.find(':') == std::string::npos ? 0 : result.size();
    std::string folders = result.substr(driveLength);
    if (!applyComponents(folders, rest)) {
        return std::nullopt;
    }
    result.resize(driveLength);
    // Empty folders mean the root, so "/.." gives "/".
    result += folders.empty() ? std::string(1, kSeparator) : folders;
    return result;
}

// weakly_canonical resolves the folder through links as far as it exists; the last component is
// kept as written. If the name cannot be made absolute it comes back as given; if the folder
// cannot be resolved, the unresolved absolute name does.
std::string placedName(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    if (error)
        return file;
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
    return error ? absolute.native() : (folder / absolute.filename()).native();
}

std::string sourceName(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Here the whole name is resolved, the last link included, before placedName places it; on
    // failure placedName gets the name as given.
    const fs::path resolved = fs::weakly_canonical(fs::absolute(file, error), error);
    return error ? placedName(file) : placedName(resolved.native());
}

int krPFdumpChDir(const char* folder) {
    if (!folder || !*folder) {
        return 0;
    }
    if (chdir(folder) != 0) {
        krPFdumpError("chdir: %s", std::strerror(errno));
        return -1;
    }
    return 0;
}

// With a caller's buffer that buffer is used as it is; a buffer allocated here is freed on failure
// and otherwise belongs to the caller, to free with free.
char* krPFdumpGetCwd(char* buffer, std::size_t size) {
    const bool allocated = buffer == nullptr;
    if (allocated) {
        buffer = static_cast<char*>(std::malloc(size + 1));
        if (!buffer) {
            krPFdumpError("krPFdumpGetCwd: cannot allocate memory.");
            return nullptr;
        }
    }
    if (!getcwd(buffer, size)) {
        krPFdumpError("getcwd: %s", std::strerror(errno));
        if (allocated) {
            std::free(buffer);
        }
        return nullptr;
    }
    return buffer;
}

// For "/a/b/c" where only "/a" exists: "/a" meets EEXIST and is accepted, "/a/b" and "/a/b/c" are
// made and recorded. A relative path is made under the working folder; "." and ".." are kept in
// the text but never made.
int krPFdumpMkDir(const char* path) {
    if (!path || !*path) {
        return 0;
    }
    const std::string_view whole(path);
    std::string built;
    std::size_t start = 0;
    if (whole.front() == kSeparator) {
        built += kSeparator;
        start = 1;
    }
    while (start < whole.size()) {
        std::size_t end = whole.find(kSeparator, start);
        if (end == std::string_view::npos) {
            end = whole.size();
        }
        const std::string_view component = whole.substr(start, end - start);
        built += component;
        if (!component.empty() && component != ".." && component != ".") {
            // The mode 0775 is further narrowed by the process umask.
            if (mkdir(built.c_str(), 0775) == 0) {
                foldersMadeByRun().push_back(built);
            } else if (errno != EEXIST) {
                krPFdumpError("cannot make the folder '%s': %s.", built.c_str(),
                              std::strerror(errno));
                return -1;
            }
        }
        if (end < whole.size()) {
            built += kSeparator;
        }
        start = end + 1;
    }
    return 0;
}

int krPFdumpRmDir(const char* folder) {
    if (folder && *folder) {
        // rmdir removes only an empty folder, so a folder that still holds files stays.
        rmdir(folder);
    }
    return 0;
}

int krPFdumpUnLink(const char* file) {
    if (file && *file) {
        unlink(file);
    }
    return 0;
}

void removeFoldersMadeByRun() {
    std::vector<std::string>& folders = foldersMadeByRun();
    // Newest first, so an inner folder goes before the folder holding it.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        krPFdumpRmDir(it->c_str());
    }
    folders.clear();
}

void keepFoldersMadeByRun() {
    foldersMadeByRun().clear();
}
