// CPtrLockStorage: room for the platform's lock inside an exported object,
// so that the exported headers need no system type.
#ifndef TOLVARIC_PTRLOCKSTORAGE_H
#define TOLVARIC_PTRLOCKSTORAGE_H

// The platform layer checks that its lock fits and is aligned.
struct CPtrLockStorage {
    alignas(8) unsigned char bytes[64];
};

#endif
