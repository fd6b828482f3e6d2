// Included before each of glibc's sources: what glibc's own build defines for them.
#include <errno.h>
#include <math.h>

// Exact operations on a double's bits, instructions as in glibc's build: -fno-builtin, which
// keeps the compiler from rewriting the functions' arithmetic, would make each a call.
#define fabs(x) __builtin_fabs(x)
#define copysign(x, y) __builtin_copysign(x, y)
#define sqrt(x) __builtin_sqrt(x)

#define attribute_hidden
#define attribute_tls_model_ie
#define __glibc_likely(x) __builtin_expect((x), 1)
#define __glibc_unlikely(x) __builtin_expect((x), 0)
#define weak_alias(a, b)
#define strong_alias(a, b)
#define libm_hidden_def(x)
#define libm_hidden_proto(x)
#define __set_errno(e) (errno = (e))
#define TOINT_INTRINSICS 0
#define __frexp frexp
#define __ldexp ldexp
#define __always_inline __inline __attribute__((__always_inline__))
// The fused multiply-adds that glibc writes out, as those fused from its products (exact_fma.c).
double torus_fma(double a, double b, double c);
#define __builtin_fma torus_fma
