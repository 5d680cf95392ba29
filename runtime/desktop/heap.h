// How the process's memory allocator is set up.
#pragma once

namespace quorvel::desktop {

// Has every thread allocate from the one heap the program starts with. Quorvel's few threads
// (the font reader, the display's event reader, the games' watchers) allocate little and
// seldom; a heap of their own each would keep pages resident for nothing. Call it first, before
// any thread starts. It does nothing where the allocator has no such setting.
void shareOneHeap();

} // namespace quorvel::desktop
