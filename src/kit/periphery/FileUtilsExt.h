#pragma once

#include <string>
#include <vector>

#include "engine/Object.h"

// One entry of a listing: the full path and a number that listings always leave 0.
struct FileInfo {
    std::string path;
    int value = 0;
};

class FileSystemIntf {
public:
    virtual void createDir(std::string path) = 0;
    virtual void removeDir(std::string path) = 0;
    virtual void removeFile(std::string path) = 0;
    virtual bool isAbsolutePathExists(std::string path) = 0;
    virtual std::vector<FileInfo> getFileList(std::string path) = 0;

protected:
    ~FileSystemIntf() = default;
};

// Symbolic links are never followed: removing or listing a tree treats a link as a plain entry.
class FileSystemPosixImpl : public FileSystemIntf {
public:
    void createDir(std::string path) override;
    void removeDir(std::string path) override;
    void removeFile(std::string path) override;
    bool isAbsolutePathExists(std::string path) override;
    std::vector<FileInfo> getFileList(std::string path) override;
};

namespace QD {

class FileUtilsExt : public engine::Object {
public:
    static FileUtilsExt* getInstance();
    static FileUtilsExt* INSTANCE;

    static std::string getDirPath(const std::string& path);
    static std::string getParentPath(const std::string& path);
    static std::string getWriteablePath();
    static std::string getAbsolutePathByWriteablePath(const std::string& relativePath);

    ~FileUtilsExt() override;

    void init();
    void createDir(const std::string& path);
    void removeDir(const std::string& path);
    void removeFile(const std::string& path);
    bool isAbsolutePathExists(const std::string& path);
    std::vector<FileInfo> getFileList(const std::string& path);

private:
    FileSystemIntf* m_fileSystem = nullptr;
};

class ConfigLoader {
public:
    ConfigLoader() = delete;
    // The whole file, found through the engine's search paths; "" when unreadable.
    static std::string loadFileForString(const std::string& path);
};

}  // namespace QD
