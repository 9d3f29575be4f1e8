# Reference probabilities of quadratic forms in normal variables by Imhof's
# inversion formula integrated with mpmath (30 digits):
#   P(Q < c) = 1/2 - (1/pi) int_0^inf sin(theta(u)) / (u rho(u)) du,
#   theta(u) = 1/2 sum [n_j atan(l_j u) + d_j l_j u / (1 + l_j^2 u^2)] - c u / 2,
#   rho(u)   = prod (1 + l_j^2 u^2)^(n_j/4) exp(1/2 sum d_j l_j^2 u^2 / (1 + l_j^2 u^2))
#              exp(sigma^2 u^2 / 8)
# for Q = sum l_j chi2(n_j, d_j) + sigma Z.  The same formula with n_j = 1,
# d_j = 0 and weights l_j - x gives the ratio-of-forms probability.
# Run:  python3 make_quadratic_form_reference.py
import mpmath as mp

mp.mp.dps = 30


def prob_below(lam, n, delta, sigma, c):
    lam = [mp.mpf(v) for v in lam]
    n = [mp.mpf(v) for v in n]
    delta = [mp.mpf(v) for v in delta]
    sigma = mp.mpf(sigma)
    c = mp.mpf(c)

    def f(u):
        if u == 0:
            return (sum(l * (k + d) for l, k, d in zip(lam, n, delta)) - c) / 2
        th = -c * u / 2
        lr = sigma ** 2 * u ** 2 / 8
        for l, k, d in zip(lam, n, delta):
            lu2 = (l * u) ** 2
            th += (k * mp.atan(l * u) + d * l * u / (1 + lu2)) / 2
            lr += k * mp.log(1 + lu2) / 4 + d * lu2 / (2 * (1 + lu2))
        return mp.sin(th) / (u * mp.exp(lr))

    # Finite part on unit panels, then the oscillating tail (angular
    # frequency c/2) by mpmath's quadosc.
    head = mp.quad(f, list(range(0, 65)))
    if c != 0:
        tail = mp.quadosc(f, [64, mp.inf], omega=abs(c) / 2)
    else:
        tail = mp.quad(f, [64, 256, 1024, mp.inf])
    return mp.mpf(1) / 2 - (head + tail) / mp.pi


def s(x):
    return mp.nstr(x, 25, min_fixed=1, max_fixed=0)


cases = [
    # weights; degrees of freedom; noncentralities; sigma; c
    ([1], [1], [0], 0, '3.841459'),
    ([2, 2], [1, 3], [0, 0], 0, '11'),
    ([1], [3], [2], 0, '6.5'),
    ([6, 3, 1], [1, 1, 1], [0, 0, 0], 0, '10'),
    ([1, -0.5], [2, 3], [0, 0], 0, '0.7'),
    ([0.8, -1.2, 2.5], [1, 2, 1], [0.5, 0, 1.5], 0.6, '2'),
    ([1, 2, 3], [1, 1, 1], [0, 0, 0], 1, '-1'),
]
with open('davies_mp.txt', 'w') as out:
    out.write('# r | weights | df | noncentralities | sigma | c | P(Q < c)\n')
    for lam, n, d, sg, c in cases:
        p = prob_below(lam, n, d, sg, c)
        out.write('%d | %s | %s | %s | %s | %s | %s\n' % (
            len(lam), ' '.join(map(str, lam)), ' '.join(map(str, n)), ' '.join(map(str, d)), sg, c, s(p)))

ratio_cases = [
    ([0.3, 0.9, 1.7, 2.2, 3.1, 3.8], '1.9'),
    ([0.1, 0.4, 0.9, 1.5, 2.1, 2.6, 3.2, 3.7], '2.9'),
    ([0.2, 0.5, 1.1, 1.9, 2.8], '0.6'),
]
with open('imhof_mp.txt', 'w') as out:
    out.write('# n | eigenvalues | x | P(sum l z^2 / sum z^2 <= x)\n')
    for lam, x in ratio_cases:
        d = [mp.mpf(l) - mp.mpf(x) for l in lam]
        p = prob_below(d, [1] * len(d), [0] * len(d), 0, 0)
        out.write('%d | %s | %s | %s\n' % (len(lam), ' '.join(map(str, lam)), x, s(p)))
