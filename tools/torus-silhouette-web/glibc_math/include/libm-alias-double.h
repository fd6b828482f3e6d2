// The functions are compiled under their public names.
#define libm_alias_double(from, to)
