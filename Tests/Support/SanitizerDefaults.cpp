// Defaults of AddressSanitizer for every test program and for the tools of a sanitizer build;
// ASAN_OPTIONS still overrides each flag.
//
// Mesa's drivers are loaded with dlopen and use dynamic TLS. The sanitizer's tracking of
// __tls_get_addr records bogus blocks for them on this C library, and the leak check at exit
// then crashes while scanning them. Dynamic TLS blocks are ordinary allocations reachable from
// the threads' descriptors, so the leak check still sees through them without that tracking.

extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

// The suppressions below are expected: no report of their use at exit.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

// Allocations that libraries outside the project keep, or lose, for the life of the process:
// - fontconfig loses blocks of its own while it parses the system's configuration;
// - libxml2 keeps entity values of documents it refuses;
// - Mesa's software driver never gives back the buffers of its feedback mode;
// - the VST 2 plug-ins of Debian's lsp-plugins-vst keep allocations until the process ends;
// - glibc keeps the search path of a locale loaded through LOCPATH.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libxml2.so\n"
           "leak:swrast_dri.so\n"
           "leak:lsp-plugins-vst2\n"
           "leak:argz_add_sep\n";
}
