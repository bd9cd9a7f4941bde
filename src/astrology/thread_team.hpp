// Whether a parallel loop of this area may start an OpenMP thread team.
//
// GNU libgomp keeps the thread pool of a process across parallel regions and
// is not fork-safe: in a child made by fork() after the parent ran a parallel
// region (any library's), the next region waits forever for pool threads
// that the child does not have. A child therefore runs every parallel loop
// on its calling thread; the loop bodies are the same, so are the results.
#pragma once

namespace tavri::native {

// False in a process created by fork() from one that had loaded this module,
// true otherwise. Safe to call from any thread.
bool thread_team_allowed();

}  // namespace tavri::native
