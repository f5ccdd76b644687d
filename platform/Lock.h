// Internal: a plain (not re-entrant) mutual-exclusion lock built in storage
// that its owner provides, so that the exported class needs no system type.
#ifndef TOLVARIC_PLATFORM_LOCK_H
#define TOLVARIC_PLATFORM_LOCK_H

#include "tolvaric/PtrLockStorage.h"

namespace tolvaric {
namespace platform {

// Builds a lock in `storage`; each call makes a new, independent lock.
void CreateLock(CPtrLockStorage& storage);
// Destroys the lock; it must not be held.
void DestroyLock(CPtrLockStorage& storage);
void AcquireLock(CPtrLockStorage& storage);
void ReleaseLock(CPtrLockStorage& storage);

class LockGuard {
public:
    explicit LockGuard(CPtrLockStorage& storage) : m_storage(storage) { AcquireLock(m_storage); }
    ~LockGuard() { ReleaseLock(m_storage); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    CPtrLockStorage& m_storage;
};

}  // namespace platform
}  // namespace tolvaric

#endif
