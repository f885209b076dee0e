// Offline graph rendering runs the mixer's input chains on oneTBB workers. The library is not built
// with ThreadSanitizer, so its own hand-overs (task memory, thread start-up) look like races to it;
// only reports from inside libtbb are silenced, so races in our code stay visible.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libtbb.so.12\n"
           "race:libtbb.so.12\n";
}
#endif
