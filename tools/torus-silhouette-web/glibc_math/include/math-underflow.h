// Raising the underflow flag changes no value.
#define math_check_force_underflow(x) ((void)0)
#define math_check_force_underflow_nonneg(x) ((void)0)
#define math_check_force_underflow_complex(x) ((void)0)
