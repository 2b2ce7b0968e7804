// A platform interface.
#pragma once
struct DiskAddress {
    unsigned cylinder = 0;
};
struct FixedDiskService {
    // Deleting an implementation through a FixedDiskService pointer runs its own destructor.
    virtual ~FixedDiskService() = default;
    virtual unsigned char seek(DiskAddress address) = 0;
};
