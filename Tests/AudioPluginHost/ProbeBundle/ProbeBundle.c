/* The probe module of the plug-in bundle tests: a constant answer and a call counter, so a
   test can tell that two look-ups reached the same loaded copy. */

#include <stdatomic.h>

static atomic_int s_calls;

__attribute__((visibility("default"))) int VantryProbeAnswer(void)
{
    return 42;
}

/* The number of calls so far, this one included. */
__attribute__((visibility("default"))) int VantryProbeCount(void)
{
    return atomic_fetch_add(&s_calls, 1) + 1;
}
