#pragma once
// The C library's allocator set up for a program that runs all day. By
// default it raises its threshold for handing large blocks to the system
// every time such a block is freed, so the megabyte buffers of every render
// and page picture (PDF bytes, rasters, JSON texts) soon come from its
// arenas, where they are kept once freed and leave holes between the small
// blocks that live on; and each worker thread gets an arena of its own,
// which keeps its freed memory to itself. Over a long day of turns the
// resident memory then grows though the memory in use hardly does.

namespace quillory::runner {

// Large blocks always come straight from the system and go back to it when
// freed, and the worker threads share a few arenas. Call at the very start
// of main, before any thread exists. Does nothing on a C library other than
// glibc's.
void tuneHeapForLongRuns();

} // namespace quillory::runner
