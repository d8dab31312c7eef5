// LeakSanitizer settings for the live host, whose editor draws text: the
// font configuration keeps its caches until exit and has no frame pointers,
// so leaks are traced with the slow unwinder and those caches are not
// reported. Nor is the pointer query's reply that the UI library's X11 frame
// never frees (32 bytes each time a modal view, the about box's splash among
// them, opens). Leaks through any other code, the module's among it, still
// fail the run. Read only in sanitizer builds.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:VSTGUI::X11::Frame::getCurrentMousePosition\n";
}
