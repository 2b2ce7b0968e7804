// A platform interface.
#pragma once
struct VideoService {
    // Deleting an implementation through a VideoService pointer runs its own destructor.
    virtual ~VideoService() = default;
    virtual void put(unsigned row, unsigned column, char glyph) = 0;
};
