/* The fixed-width integer types that libbacktrace's header asks for by this
   name (its configure would generate it). */
#include <stdint.h>
