// As glibc is built for x86-64 without FMA: the generic functions (cbrt, hypot) use none.
#define USE_FMA_BUILTIN 0
#define USE_FMAX_BUILTIN 0
#define USE_FMIN_BUILTIN 0
#define USE_SQRT_BUILTIN 1
