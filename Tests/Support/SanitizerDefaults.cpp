// Defaults of AddressSanitizer for every test program; ASAN_OPTIONS still overrides each flag.
//
// Mesa's drivers are loaded with dlopen and use dynamic TLS. The sanitizer's tracking of
// __tls_get_addr records bogus blocks for them on this C library, and the leak check at exit
// then crashes while scanning them. Dynamic TLS blocks are ordinary allocations reachable from
// the threads' descriptors, so the leak check still sees through them without that tracking.

extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
