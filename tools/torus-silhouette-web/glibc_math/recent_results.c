// The page's sin, cos and pow: glibc's, each remembering its recent results. A formula of the
// calculator asks for the same values again and again (a section's sine and cosine several times
// over, the same square in each of its terms), and an answer remembered is the library's to the
// bit. A sine and a cosine come as a pair from glibc's sincos, which shares their work (and which
// the native build calls wherever the compiler finds both of an angle, as it does throughout the
// calculator); its two are glibc's sin and cos to the bit. A square that pow cannot round
// differently is answered by its product (exact_square.h). The page runs one thread, and forgets
// every result once each of its calls has answered (torus_forget_recent_results), so that every
// answer costs what a first one does.
#include <stdint.h>
#include <string.h>

#include "exact_square.h"

void torus_glibc_sincos(double x, double* sine, double* cosine);
double torus_glibc_pow(double x, double y);
double sin(double x);
double cos(double x);
double pow(double x, double y);
void torus_forget_recent_results(void);

enum { kSlots = 256 };

// A slot's arguments, as bits, and the generation of results it belongs to: a slot of an earlier
// generation (or never filled, generation 0) matches nothing.
struct Slot {
    uint64_t x, y;
    double value;
    uint32_t generation;
};

static struct Slot g_sin[kSlots], g_cos[kSlots], g_pow[kSlots];
static uint32_t g_generation = 1;

void torus_forget_recent_results(void) { ++g_generation; }

static uint64_t Bits(double x)
{
    uint64_t bits;
    memcpy(&bits, &x, 8);
    return bits;
}

static unsigned SlotOf(uint64_t x, uint64_t y)
{
    return (unsigned)(((x ^ (y * 0x9e3779b97f4a7c15ull)) * 0xff51afd7ed558ccdull) >> 56);
}

// The slot of x's sine and cosine, both filled.
static unsigned Pair(double x)
{
    const uint64_t bits = Bits(x);
    const unsigned slot = SlotOf(bits, 0);
    if (g_sin[slot].generation != g_generation || g_sin[slot].x != bits) {
        double sine, cosine;
        torus_glibc_sincos(x, &sine, &cosine);
        g_sin[slot] = (struct Slot){bits, 0, sine, g_generation};
        g_cos[slot] = (struct Slot){bits, 0, cosine, g_generation};
    }
    return slot;
}

double sin(double x) { return g_sin[Pair(x)].value; }

double cos(double x) { return g_cos[Pair(x)].value; }

double pow(double x, double y)
{
    double square;
    if (y == 2 && torus_exact_square(x, &square)) return square;
    const uint64_t bx = Bits(x), by = Bits(y);
    struct Slot* slot = &g_pow[SlotOf(bx, by)];
    if (slot->generation == g_generation && slot->x == bx && slot->y == by) return slot->value;
    const double value = torus_glibc_pow(x, y);
    *slot = (struct Slot){bx, by, value, g_generation};
    return value;
}
