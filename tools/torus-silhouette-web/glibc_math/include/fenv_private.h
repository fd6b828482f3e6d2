// Round to nearest is the only rounding WebAssembly has.
#define SET_RESTORE_ROUND_53BIT(RM)
#define SET_RESTORE_ROUND(RM)
#define SET_RESTORE_ROUND_NOEX(RM)
