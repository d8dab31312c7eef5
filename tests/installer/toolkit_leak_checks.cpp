// LeakSanitizer settings for the test programs that start GTK. The toolkit's libraries have no
// frame pointers, so leaks are traced with the slow unwinder; the caches that the font
// configuration and the accessibility bridge keep until exit are not reported. Leaks through
// any other code, ours among it, still fail the run. Read only in sanitizer builds.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:atk_bridge_adaptor_init\n";
}
