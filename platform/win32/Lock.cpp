/*
 * Builds a Windows critical section inside storage that the caller provides. CreateLock comes
 * first and DestroyLock last, and the storage must not be moved or copied in between.
 */
#include "platform/Lock.h"

#include <windows.h>

#include <new>

namespace tolvaric {
namespace platform {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(CPtrLockStorage), "the lock fits its storage");
static_assert(alignof(CRITICAL_SECTION) <= alignof(CPtrLockStorage), "the storage is aligned for the lock");

namespace {

CRITICAL_SECTION* Section(CPtrLockStorage& storage) {
    return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage.bytes));
}

}  // namespace

void CreateLock(CPtrLockStorage& storage) {
    InitializeCriticalSection(new (storage.bytes) CRITICAL_SECTION);
}

void DestroyLock(CPtrLockStorage& storage) { DeleteCriticalSection(Section(storage)); }
// The owning thread may enter again without blocking, but needs one ReleaseLock for each entry.
void AcquireLock(CPtrLockStorage& storage) { EnterCriticalSection(Section(storage)); }
void ReleaseLock(CPtrLockStorage& storage) { LeaveCriticalSection(Section(storage)); }

}  // namespace platform
}  // namespace tolvaric
