// LeakSanitizer reads these when the suite runs under the sanitizers (elsewhere the function is unused).
// libx265 keeps one allocation of its own for the life of the process after an encoder is closed; it is
// not reachable for us to free.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }
