// Keeps a value from being folded away, as glibc's barriers do; the value is the same.
#define math_opt_barrier(x)            \
    ({                                 \
        volatile __typeof(x) x_ = (x); \
        x_;                            \
    })
#define math_force_eval(x)             \
    ({                                 \
        volatile __typeof(x) x_ = (x); \
        (void)x_;                      \
    })
