#include "runtime/desktop/heap.h"

#include <cstdlib> // says which C library this is

#if defined(__GLIBC__)
#  include <malloc.h>
#endif

namespace quorvel::desktop {

void shareOneHeap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace quorvel::desktop
