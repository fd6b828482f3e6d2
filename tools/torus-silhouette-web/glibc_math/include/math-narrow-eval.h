/* WebAssembly computes doubles without excess precision, so nothing needs narrowing. */
#define math_narrow_eval(x) (x)
