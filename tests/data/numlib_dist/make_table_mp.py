# Reference table of the distribution table test (table_tails_mp.txt and
# table_quantiles_mp.txt), computed with mpmath at 60 working digits and
# written with 40.  Run from this folder (about a minute):
#   python3 make_table_mp.py
#
# The tails are summed here by the classical expansions (Pearson's series
# and Legendre's continued fraction for the incomplete gamma function, the
# continued fraction of the incomplete beta function), each on the side
# where it converges and the other tail as one minus it, which at 60 digits
# loses nothing the tests can see.  Quantiles are found by a safeguarded
# Newton search on the logarithm of the tail.  Every argument is a binary64
# number, so that both builds read exactly the point the reference was
# computed at.
import multiprocessing

import mpmath as mp

mp.mp.dps = 60

NORMAL, T, F, CHI, BETA, BINOMIAL, POISSON, GAMMA = 1, 2, 3, 4, 5, 6, 7, 8
EPS = mp.mpf(10) ** -58
TINY = mp.mpf(10) ** -1000


def d(v):
    """The binary64 number nearest v, exactly."""
    return mp.mpf(float(v))


def s(x):
    return mp.nstr(x, 40, min_fixed=1, max_fixed=0)


def lentz(coef, b0):
    """b0 + a1/(b1 + a2/(b2 + ...)), coef(m) giving (a_m, b_m)."""
    h = b0 if b0 != 0 else TINY
    c, dd = h, mp.mpf(0)
    m = 0
    while True:
        m += 1
        a, b = coef(m)
        dd = b + a * dd
        dd = 1 / (dd if dd != 0 else TINY)
        c = b + a / c
        c = c if c != 0 else TINY
        h *= c * dd
        if abs(c * dd - 1) < EPS:
            return h
        if m > 10 ** 6:
            raise ArithmeticError('continued fraction')


def gamma_tails(a, x):
    """P(a, x) and Q(a, x)."""
    if x == 0:
        return mp.mpf(0), mp.mpf(1)
    front = mp.exp(a * mp.log(x) - x - mp.loggamma(a))
    if x < a + 1:
        term = total = 1 / a
        k = 0
        while abs(term) > abs(total) * EPS:
            k += 1
            term *= x / (a + k)
            total += term
        low = front * total
        return low, 1 - low
    # Q = front / (x + 1 - a - 1(1 - a)/(x + 3 - a - ...)).
    up = front / lentz(lambda m: (-m * (m - a), x + 2 * m + 1 - a), x + 1 - a)
    return 1 - up, up


def ibeta_cf(x, cx, a, b):
    """I_x(a, b) by its continued fraction (x below (a + 1)/(a + b + 2))."""
    front = mp.exp(a * mp.log(x) + b * mp.log(cx) - mp.log(a) - mp.log(mp.beta(a, b)))

    def coef(k):
        m = k // 2
        if k % 2:
            return -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1)), mp.mpf(1)
        return m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m)), mp.mpf(1)

    return front / lentz(coef, mp.mpf(1))


def beta_tails(x, cx, a, b):
    """I_x(a, b) and 1 - I_x(a, b), with cx = 1 - x given exactly."""
    if x <= 0:
        return mp.mpf(0), mp.mpf(1)
    if cx <= 0:
        return mp.mpf(1), mp.mpf(0)
    if x < (a + 1) / (a + b + 2):
        low = ibeta_cf(x, cx, a, b)
        return low, 1 - low
    up = ibeta_cf(cx, x, b, a)
    return 1 - up, up


def tails(kind, p1, p2, x, cx=None):
    """P(X <= x) and P(X > x) (cx = 1 - x of the beta, when known better)."""
    if kind == NORMAL:
        return mp.erfc(-x / mp.sqrt(2)) / 2, mp.erfc(x / mp.sqrt(2)) / 2
    if kind == T:
        # P(|T| > |t|) = I_(df/(df+t^2))(df/2, 1/2).
        both, _ = beta_tails(p1 / (p1 + x * x), x * x / (p1 + x * x), p1 / 2, mp.mpf(1) / 2)
        far = both / 2
        return (far, 1 - far) if x < 0 else (1 - far, far)
    if kind == F:
        y, cy = p2 / (p2 + p1 * x), p1 * x / (p2 + p1 * x)
        up, low = beta_tails(y, cy, p2 / 2, p1 / 2)
        return low, up
    if kind == CHI:
        return gamma_tails(p1 / 2, x / 2)
    if kind == GAMMA:
        return gamma_tails(p1, x)
    if kind == BETA:
        return beta_tails(x, 1 - x if cx is None else cx, p1, p2)
    if kind == BINOMIAL:
        n, p, k = p1, p2, x
        if k >= n:
            return mp.mpf(1), mp.mpf(0)
        up, low = beta_tails(p, 1 - p, k + 1, n - k)
        return low, up
    if kind == POISSON:
        low, up = gamma_tails(x + 1, p1)
        return up, low
    raise ValueError(kind)


def log_density(kind, p1, p2, x, cx):
    if kind == NORMAL:
        return -x * x / 2 - mp.log(2 * mp.pi) / 2
    if kind == T:
        return (mp.loggamma((p1 + 1) / 2) - mp.loggamma(p1 / 2) - mp.log(p1 * mp.pi) / 2 -
                (p1 + 1) / 2 * mp.log1p(x * x / p1))
    if kind == F:
        return (p1 / 2 * mp.log(p1 / p2) + (p1 / 2 - 1) * mp.log(x) -
                (p1 + p2) / 2 * mp.log1p(p1 * x / p2) - mp.log(mp.beta(p1 / 2, p2 / 2)))
    if kind == CHI:
        a = p1 / 2
        return (a - 1) * mp.log(x / 2) - x / 2 - mp.loggamma(a) - mp.log(2)
    if kind == GAMMA:
        return (p1 - 1) * mp.log(x) - x - mp.loggamma(p1)
    if kind == BETA:
        return (p1 - 1) * mp.log(x) + (p2 - 1) * mp.log(cx) - mp.log(mp.beta(p1, p2))
    raise ValueError(kind)


def point(kind, neg, u):
    """x (and 1 - x for the beta) from the search variable u: +-exp(u) on
    the real line and the half line, the logistic function on (0, 1)."""
    if kind == BETA:
        e = mp.exp(-u)
        return 1 / (1 + e), e / (1 + e), 1 / (1 + e) * e / (1 + e)
    x = mp.exp(u)
    return (-x if neg else x), None, (-x if neg else x)


def quantile(kind, p1, p2, target, upper):
    """x with P(X > x) = target (upper) or P(X <= x) = target, or None
    when x lies outside the binary64 normal range."""
    if kind in (NORMAL, T) and target == mp.mpf(1) / 2:
        return mp.mpf(0), None
    neg = kind in (NORMAL, T) and not upper
    side = 1 if upper else 0
    goal = mp.log(target)

    def g(u):
        x, cx, _ = point(kind, neg, u)
        v = tails(kind, p1, p2, x, cx)[side]
        return (mp.log(v) if v > 0 else mp.mpf(-10) ** 9) - goal

    # g falls with u on the upper tail (rises on the lower; the lower tail
    # of a symmetric law is searched as -exp(u), which falls too).
    sign = -1 if (upper or neg) else 1
    start = 0  # near the centre: the median's order of magnitude
    if kind in (CHI, GAMMA):
        start = mp.log(p1 + 1)
    elif kind == BETA:
        start = mp.log(p1 / p2)
    lo = hi = mp.mpf(start)
    glo = ghi = g(lo)
    step = 1
    while glo * sign > 0:
        lo -= step
        step *= 2
        if lo < -1500:
            return None
        glo = g(lo)
    step = 1
    while ghi * sign < 0:
        hi += step
        step *= 2
        if hi > 1500:
            return None
        ghi = g(hi)
    # Safeguarded Newton in u inside [lo, hi].
    u = (lo + hi) / 2 if glo != 0 and ghi != 0 else (lo if glo == 0 else hi)
    for _ in range(200):
        gu = g(u)
        if gu == 0:
            break
        if gu * sign < 0:
            lo = u
        else:
            hi = u
        x, cx, dxdu = point(kind, neg, u)
        v = tails(kind, p1, p2, x, cx)[side]
        if v == 0:
            u = (lo + hi) / 2
            continue
        slope = mp.exp(log_density(kind, p1, p2, x, cx)) * dxdu / v * (-1 if upper else 1)
        nu = u - gu / slope if slope != 0 else (lo + hi) / 2
        if not lo < nu < hi:
            nu = (lo + hi) / 2
        if abs(nu - u) < mp.mpf(10) ** -50 * max(1, abs(u)):
            u = nu
            break
        u = nu
    x, cx, _ = point(kind, neg, u)
    if abs(g(u)) > mp.mpf(10) ** -45:
        raise ArithmeticError('no convergence %s %s %s %s' % (kind, p1, p2, target))
    return x, cx


def representable(x):
    return x == 0 or mp.mpf('2.3e-308') < abs(x) < mp.mpf('1e300')


# Upper-tail probabilities of the critical values, and the lower-tail
# probabilities whose points are checked as tails only (an upper-tail
# probability of 1 - 1e-20 is 1 in binary64).
UPPER = ['1e-300', '1e-100', '1e-20', '1e-5', '0.025', '0.5']
LOWER_QUANTILE = ['1e-5', '0.025']
LOWER_TAIL = ['1e-300', '1e-100', '1e-20']

CONTINUOUS = [
    (NORMAL, 0, 0),
    (T, 1, 0), (T, 2, 0), (T, 5, 0), (T, 200, 0), (T, 1000000, 0),
    (F, 5, 10), (F, 1, 1), (F, 2, 1000), (F, 100000, 5), (F, 1000000, 1000000),
    (CHI, 1, 0), (CHI, 10, 0), (CHI, 1000000, 0),
    (GAMMA, 0.01, 0), (GAMMA, 3.5, 0), (GAMMA, 1000000, 0),
    (BETA, 0.5, 0.5), (BETA, 2, 3), (BETA, 100, 200), (BETA, 0.01, 50), (BETA, 150, 0.5),
    (BETA, 1000, 10),
]


def family(spec):
    kind, a, b = spec
    p1, p2 = d(a), d(b)
    qrows, trows = [], []
    cases = [(d(p), True, True) for p in UPPER]
    cases += [(1 - d(1 - d(p)), False, True) for p in LOWER_QUANTILE]
    cases += [(d(p), False, False) for p in LOWER_TAIL]
    if kind in (NORMAL, T):  # symmetric: the deep lower tails are the upper ones
        cases = [c for c in cases if c[1] or c[2]]
    for target, upper, as_quantile in cases:
        found = quantile(kind, p1, p2, target, upper)
        if found is None or not representable(found[0]):
            continue
        x = found[0]
        xd = d(x)
        if kind == BETA and not 0 < xd < 1:
            continue
        if as_quantile:
            prob = target if upper else 1 - target  # a binary64 number either way
            qrows.append([str(kind), s(p1), s(p2), s(prob), s(x)])
        low, up = tails(kind, p1, p2, xd)
        trows.append([str(kind), s(p1), s(p2), s(xd), s(low), s(up)])
    return qrows, trows


def discrete():
    rows = []
    for n, p, ks in [(1000, 0.5, [0, 10, 100, 400, 499, 500, 600, 900, 990, 999]),
                     (20, 0.01, [0, 1, 2, 5, 10, 19]),
                     (1000000, 0.3, [200000, 299000, 300000, 301000, 400000])]:
        for k in ks:
            low, up = tails(BINOMIAL, d(n), d(p), mp.mpf(k))
            rows.append([str(BINOMIAL), s(d(n)), s(d(p)), str(k), s(low), s(up)])
    for lam, ks in [(0.5, [0, 1, 3, 10, 50, 150]), (10, [0, 3, 9, 10, 30, 100]),
                    (1000, [500, 900, 1000, 1100, 2000]), (1000000, [990000, 1000000, 1005000])]:
        for k in ks:
            low, up = tails(POISSON, d(lam), 0, mp.mpf(k))
            rows.append([str(POISSON), s(d(lam)), '0', str(k), s(low), s(up)])
    return rows


def main():
    qrows, trows = [], []
    with multiprocessing.Pool(3) as pool:
        for q, t in pool.map(family, CONTINUOUS, chunksize=1):
            qrows += q
            trows += t
    trows += discrete()
    with open('table_tails_mp.txt', 'w') as f:
        f.write('# kind (1 normal 2 t 3 F 4 chi-square 5 beta 6 binomial 7 Poisson 8 gamma) '
                'par1 par2 x P(X<=x) P(X>x)   (make_table_mp.py, mpmath 60 digits)\n')
        for r in trows:
            f.write(' '.join(r) + '\n')
    with open('table_quantiles_mp.txt', 'w') as f:
        f.write('# kind par1 par2 prob x with P(X>x)=prob   (make_table_mp.py, mpmath 60 digits)\n')
        for r in qrows:
            f.write(' '.join(r) + '\n')


if __name__ == '__main__':
    main()
