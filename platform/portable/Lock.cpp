/*
 * Builds a std::mutex inside bytes that the owner supplies; CreateLock must come before the other
 * calls and DestroyLock last, since nothing here records whether a mutex exists.
 */
#include "platform/Lock.h"

#include <mutex>
#include <new>

namespace tolvaric {
namespace platform {

static_assert(sizeof(std::mutex) <= sizeof(CPtrLockStorage), "the lock fits its storage");
static_assert(alignof(std::mutex) <= alignof(CPtrLockStorage), "the storage is aligned for the lock");

namespace {

// The storage is declared as bytes, so std::launder is needed to reach the mutex built there by
// placement new.
std::mutex* Mutex(CPtrLockStorage& storage) { return std::launder(reinterpret_cast<std::mutex*>(storage.bytes)); }

}  // namespace

void CreateLock(CPtrLockStorage& storage) { new (storage.bytes) std::mutex; }
void DestroyLock(CPtrLockStorage& storage) { Mutex(storage)->~mutex(); }
void AcquireLock(CPtrLockStorage& storage) { Mutex(storage)->lock(); }
void ReleaseLock(CPtrLockStorage& storage) { Mutex(storage)->unlock(); }

}  // namespace platform
}  // namespace tolvaric
