#include "platform/kernel/Mutex.h"

#include "platform/kernel/FileLock.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/RuntimeDir.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace afx::platform {

namespace {

class MutexObject;

// One object per name in this process, so every handle to a name names the same mutex.
struct NamedMutexes {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<MutexObject>> byName;
};

NamedMutexes& namedMutexes() {
    static auto* registry = new NamedMutexes; // outlives every object, even at exit
    return *registry;
}

// The descriptor still names the file at the path: no last holder removed it meanwhile.
bool stillAtPath(int fd, const std::string& path) {
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

class MutexObject : public KernelObject {
public:
    MutexObject() = default;
    MutexObject(std::string name, std::string path, int fd)
        : name_(std::move(name)), path_(std::move(path)), fd_(fd) {}
    MutexObject(const MutexObject&) = delete;
    MutexObject& operator=(const MutexObject&) = delete;

    ~MutexObject() override {
        if (fd_ < 0)
            return;
        // Whoever gets the write lock is the last holder anywhere; the file goes with it.
        if (setFileLock(fd_, F_WRLCK, false) && stillAtPath(fd_, path_))
            ::unlink(path_.c_str());
        ::close(fd_);
        auto& registry = namedMutexes();
        std::lock_guard lock(registry.lock);
        auto it = registry.byName.find(name_);
        if (it != registry.byName.end() && it->second.expired())
            registry.byName.erase(it);
    }

    DWORD wait(DWORD) override {
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }

    void takeOwnership() {
        std::lock_guard lock(mutex_);
        owner_ = GetCurrentThreadId();
        recursion_ = 1;
    }

    bool release() {
        std::lock_guard lock(mutex_);
        if (recursion_ == 0 || owner_ != GetCurrentThreadId())
            return false;
        if (--recursion_ == 0)
            owner_ = 0;
        return true;
    }

private:
    std::string name_;
    std::string path_;
    int fd_ = -1;
    std::mutex mutex_;
    DWORD owner_ = 0;
    unsigned recursion_ = 0;
};

// Opens the mutex file for a name and takes this process's hold on it. Answers the descriptor
// (or -1 with the last error set) and whether the mutex already existed.
int holdNamedMutex(const std::string& path, bool& existed) {
    for (;;) {
        int fd = openPrivateFile(path, O_RDWR | O_CREAT);
        if (fd < 0)
            return -1;
        existed = !setFileLock(fd, F_WRLCK, false);
        // Holding the write lock, the downgrade cannot be refused; otherwise another holder's
        // write lock is at most a creator about to downgrade, or a last holder about to remove
        // the file.
        if (!setFileLock(fd, F_RDLCK, existed)) {
            setLastErrorFromErrno();
            ::close(fd);
            return -1;
        }
        if (stillAtPath(fd, path))
            return fd;
        ::close(fd); // removed by its last holder meanwhile: start again with a fresh file
    }
}

} // namespace

} // namespace afx::platform

using namespace afx::platform;

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
    if (!lpName || !*lpName) {
        auto object = std::make_shared<MutexObject>();
        if (bInitialOwner)
            object->takeOwnership();
        SetLastError(ERROR_SUCCESS);
        return insertKernelObject(std::move(object));
    }
    std::string fileName = encodeFileName(lpName);
    if (fileName.size() > NAME_MAX) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    std::optional<std::string> dir = runtimeDirectory("mutex");
    if (!dir)
        return nullptr;

    std::shared_ptr<MutexObject> existing;
    HANDLE handle = nullptr;
    {
        auto& registry = namedMutexes();
        std::lock_guard lock(registry.lock);
        existing = registry.byName[lpName].lock();
        if (!existing) {
            std::string path = *dir + "/" + fileName;
            bool existed = false;
            int fd = holdNamedMutex(path, existed);
            if (fd < 0) {
                registry.byName.erase(lpName);
                return nullptr;
            }
            auto object = std::make_shared<MutexObject>(lpName, path, fd);
            if (bInitialOwner && !existed)
                object->takeOwnership();
            registry.byName[lpName] = object;
            handle = insertKernelObject(std::move(object));
            SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
            return handle;
        }
        handle = insertKernelObject(existing);
    }
    // Let the reference go outside the registry's lock: it may be the last one.
    existing.reset();
    SetLastError(ERROR_ALREADY_EXISTS);
    return handle;
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
    auto object = findKernelObjectAs<MutexObject>(hMutex);
    if (!object)
        return FALSE;
    if (!object->release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
