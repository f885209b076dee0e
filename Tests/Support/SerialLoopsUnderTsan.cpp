// ThreadSanitizer cannot see oneTBB's own synchronisation (the library is not instrumented), so it reports a
// worker's earlier reads of the calling thread's stack as races once that stack is reused, with no frame in
// the library for a suppression to match. Under it, the suites that link this file run oneTBB's loops on the
// calling thread.
#if defined(__SANITIZE_THREAD__)
#include <tbb/global_control.h>

namespace {

const tbb::global_control serialLoops(tbb::global_control::max_allowed_parallelism, 1);

}  // namespace
#endif
