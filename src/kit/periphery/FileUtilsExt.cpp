/*
 * Creates, removes, tests and lists files and folders through POSIX calls, and works out parent
 * folders and paths below the engine's writable folder. FileUtilsExt is a singleton made on first
 * request that forwards the disk operations to a FileSystemIntf; init must have set that object,
 * which getInstance takes care of. Removing and listing a tree share one recursive walk that
 * reports entries to a callback. Creating and removing return nothing, so a caller who needs the
 * outcome must test the path afterwards.
 */
#include "kit/periphery/FileUtilsExt.h"

#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Files.h"

namespace {

using WalkCallback = void (*)(const std::string& path, int isFolder, void* context);

// Children first, the starting path last; lstat, so a link is reported and not entered.
void walkFileTree(const std::string& path, WalkCallback callback, void* context) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return;
    if (!S_ISDIR(info.st_mode)) {
        callback(path, 0, context);
        return;
    }
    DIR* dir = ::opendir(path.c_str());
    if (dir) {
        // Adds a slash only where one is lacking, so "/a" and "/a/" both give children such as
        // "/a/x".
        const std::string prefix = (!path.empty() && path.back() == '/') ? path : path + "/";
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // Entering "." or ".." would walk the same folder again or climb out of the tree.
            if (name == "." || name == "..") continue;
            walkFileTree(prefix + name, callback, context);
        }
    }
    // A folder that cannot be opened is still reported, so removal tries it and fails quietly.
    callback(path, 1, context);
    // The handle stays open through the children and the callback, so a deep tree holds one open
    // handle per level.
    if (dir) ::closedir(dir);
}

}  // namespace

// Tests mere existence, not permissions, and is true for folders as well as files.
bool FileSystemPosixImpl::isAbsolutePathExists(std::string path) { return ::access(path.c_str(), F_OK) == 0; }

void FileSystemPosixImpl::createDir(std::string path) {
    if (path.empty() || isAbsolutePathExists(path)) return;
    const std::string parent = QD::FileUtilsExt::getParentPath(path);
    // Builds missing parents from the top down: for "/a/b/c" with only "/a" present, "/a/b/" is
    // made first. The recursion stops at an existing parent, at a relative name without a slash,
    // and at the root, whose parent is itself.
    if (!parent.empty() && parent != path && !isAbsolutePathExists(parent)) createDir(parent);
    ::mkdir(path.c_str(), 0775);
}

void FileSystemPosixImpl::removeFile(std::string path) {
    if (path.empty() || !isAbsolutePathExists(path)) return;
    // On POSIX, remove also deletes an empty folder.
    std::remove(path.c_str());
}

void FileSystemPosixImpl::removeDir(std::string path) {
    // A dangling link fails access() but still has to go when it is the path itself.
    struct stat info;
    if (path.empty() || ::lstat(path.c_str(), &info) != 0) return;
    walkFileTree(
        path,
        [](const std::string& entry, int isFolder, void*) {
        // rmdir takes only empty folders, so this depends on the walk reporting children before
        // their folder.
        if (isFolder) ::rmdir(entry.c_str());
        else std::remove(entry.c_str());
        },
        nullptr);
}

std::vector<FileInfo> FileSystemPosixImpl::getFileList(std::string path) {
    std::vector<FileInfo> files;
    if (path.empty() || !isAbsolutePathExists(path)) return files;
    walkFileTree(
        path,
        [](const std::string& entry, int isFolder, void* context) {
        // Folders are left out, though the files inside them are listed. A path that is itself a
        // file gives a list of just that file. The order is that of the directory reads, unsorted.
        if (!isFolder) static_cast<std::vector<FileInfo>*>(context)->push_back(FileInfo{entry, 0});
        },
        &files);
    return files;
}

namespace QD {

FileUtilsExt* FileUtilsExt::INSTANCE = nullptr;

FileUtilsExt* FileUtilsExt::getInstance() {
    if (!INSTANCE) {
        INSTANCE = new FileUtilsExt();
        INSTANCE->init();
    }
    return INSTANCE;
}

FileUtilsExt::~FileUtilsExt() = default;

// Keeps the closing slash: "/a/b.txt" gives "/a/", and "/a/b/" comes back whole.
std::string FileUtilsExt::getDirPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Ignores trailing slashes before looking for the parent, so "/a/b" and "/a/b/" both give "/a/". A
// name without a parent part gives "".
std::string FileUtilsExt::getParentPath(const std::string& path) {
    const size_t last = path.find_last_not_of('/');
    if (last == std::string::npos) return path;  // only slashes (or empty)
    const size_t slash = path.rfind('/', last);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileUtilsExt::getWriteablePath() { return engine::Files::instance().writablePath(); }

std::string FileUtilsExt::getAbsolutePathByWriteablePath(const std::string& relativePath) {
    // The two parts are joined as they are, so any separator between them must already be in one
    // of them.
    return getWriteablePath() + relativePath;
}

void FileUtilsExt::init() {
    // A repeated init keeps the existing object.
    if (!m_fileSystem) m_fileSystem = new FileSystemPosixImpl();
}

void FileUtilsExt::createDir(const std::string& path) { m_fileSystem->createDir(path); }

void FileUtilsExt::removeDir(const std::string& path) { m_fileSystem->removeDir(path); }

void FileUtilsExt::removeFile(const std::string& path) { m_fileSystem->removeFile(path); }

bool FileUtilsExt::isAbsolutePathExists(const std::string& path) { return m_fileSystem->isAbsolutePathExists(path); }

std::vector<FileInfo> FileUtilsExt::getFileList(const std::string& path) { return m_fileSystem->getFileList(path); }

std::string ConfigLoader::loadFileForString(const std::string& path) {
    return engine::Files::instance().readText(path);
}

}  // namespace QD
