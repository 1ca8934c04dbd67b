#include "linux/heap_tuning.h"

#include <cstdlib>

#include <gtest/gtest.h>

#ifdef __GLIBC__
#include <malloc.h>

namespace {

// Bytes the allocator holds freed, not given back to the system.
std::size_t keptFree()
{
    return mallinfo2().fordblks;
}

} // namespace

// glibc's default takes a large block freed once as the size to keep in its
// arenas from then on, so the next render's buffers would stay resident
// after use. Tuned, a large block freed goes back to the system (or to the
// hole it came from) every time, not only the first.
TEST(HeapTuning, ALargeBlockFreedIsNotKeptEvenAfterTheFirst)
{
    quillory::runner::tuneHeapForLongRuns();
    constexpr std::size_t slack = 256 << 10;
    for (const std::size_t bytes : {std::size_t(4) << 20, std::size_t(600) << 10}) {
        SCOPED_TRACE(bytes);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            const std::size_t before = keptFree();
            void* block = std::malloc(bytes);
            ASSERT_NE(block, nullptr);
            static_cast<volatile char*>(block)[bytes - 1] = 1;
            std::free(block);
            EXPECT_LE(keptFree(), before + slack);
        }
    }
}
#endif
