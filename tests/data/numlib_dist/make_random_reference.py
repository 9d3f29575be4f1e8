# Reference streams of the uniform generator, from an exact model in
# rational arithmetic: table filled from m <- 17 m mod 8191 (P pieces of 12
# bits and the top R bits of one more number, B = 12 P + R mantissa bits),
# then x(n) = x(n-1) + x(n-K) mod 1.  Run:  python3 make_random_reference.py
from fractions import Fraction as Fr

import mpmath as mp

mp.mp.dps = 50


def stream(seed, K, B, count):
    P = (B - 1) // 12
    R = B - 12 * P
    F = 2 ** (13 - R)
    h = Fr(1, 2 ** R)
    m = (abs(int(seed)) % 8190) + 1
    T = [None] * (K + 1)
    for i in range(K, 0, -1):
        r = Fr(0)
        for _ in range(P):
            m = (17 * m) % 8191
            r = (r + m // 2) * Fr(1, 4096)
        m = (17 * m) % 8191
        T[i] = (r + m // F) * h
    J = 0
    last = T[1]
    out = []
    for _ in range(count):
        if J == 0:
            J = K
        v = last + T[J]
        if v >= 1:
            v -= 1
        T[J] = v
        last = v
        J -= 1
        out.append(v)
    return out


with open('random_stream.txt', 'w') as f:
    f.write('# bits lag seed n  n-th uniform after seeding (exact value, 40 digits)\n')
    for bits in (53, 113):
        for lag, seed in ((532, 12345), (22, 7)):
            s = stream(seed, lag, bits, 2000)
            for n in (1, 2, 3, 4, 5, 600, 2000):
                v = s[n - 1]
                f.write('%d %d %d %d %s\n' % (bits, lag, seed, n,
                                             mp.nstr(mp.mpf(v.numerator) / v.denominator, 40)))
