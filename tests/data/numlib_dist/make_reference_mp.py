# High-precision reference values (binary128 column) for the distribution
# tests, computed with mpmath at 50 digits from the same arguments as the R
# files.  Run from this folder after make_reference.R:
#   python3 make_reference_mp.py
import mpmath as mp

mp.mp.dps = 50


def rows(name):
    for line in open(name):
        if line.startswith('#') or not line.strip():
            continue
        yield [mp.mpf(v) for v in line.split()]


def out(name, header, lines):
    with open(name, 'w') as f:
        f.write(header + '\n')
        for l in lines:
            f.write(' '.join(l) + '\n')


def s(x):
    return mp.nstr(x, 40, min_fixed=1, max_fixed=0)


def arg(x):
    return mp.nstr(x, 20)


def lower_gamma_series(a, x):
    """P(a, x) by Pearson's series at 100 digits, for shapes where mpmath's
    hypergeometric summation gives up."""
    with mp.workdps(100):
        term = mp.mpf(1)
        total = mp.mpf(1)
        k = 0
        while term > total * mp.mpf(10) ** -90:
            k += 1
            term *= x / (a + k)
            total += term
        return mp.exp(a * mp.log(x) - x - mp.loggamma(a + 1)) * total


def reg_lower_gamma(a, x):
    if a > 1e4:
        return lower_gamma_series(a, x)
    return mp.gammainc(a, 0, x, regularized=True)


def reg_upper_gamma(a, x):
    if a > 1e4:
        with mp.workdps(100):
            return 1 - lower_gamma_series(a, x)
    return mp.gammainc(a, x, mp.inf, regularized=True)


def ibeta_quad(x, p, q, upper):
    """Regularised incomplete beta by integrating the density with mpmath's
    quadrature, split around the mode, for shapes where betainc's
    hypergeometric series gives up."""
    lnb = mp.loggamma(p) + mp.loggamma(q) - mp.loggamma(p + q)

    def dens(t):
        if t <= 0 or t >= 1:
            return mp.mpf(0)
        return mp.exp((p - 1) * mp.log(t) + (q - 1) * mp.log1p(-t) - lnb)

    mode = (p - 1) / (p + q - 2)
    sd = mp.sqrt(p * q / ((p + q) ** 2 * (p + q + 1)))
    marks = sorted(set([mp.mpf(0), mp.mpf(1)] + [min(max(mode + k * sd, mp.mpf(0)), mp.mpf(1))
                                               for k in range(-40, 41, 2)]))
    if upper:
        pts = [x] + [m for m in marks if m > x]
    else:
        pts = [m for m in marks if m < x] + [x]
    return mp.quad(dens, pts)


def ibeta(x, p, q):
    if p + q > 1000:
        return ibeta_quad(x, p, q, False)
    return mp.betainc(p, q, 0, x, regularized=True)


def ibeta_upper(x, p, q):
    if p + q > 1000:
        return ibeta_quad(x, p, q, True)
    return mp.betainc(p, q, x, 1, regularized=True)


out('normal_mp.txt', '# z  Phi(z) (mpmath ncdf, 50 digits)',
    [[arg(r[0]), s(mp.ncdf(r[0]))] for r in rows('normal_R.txt')])

out('chisq_mp.txt', '# x df  lower  upper (mpmath gammainc, regularized)',
    [[arg(r[0]), arg(r[1]), s(reg_lower_gamma(r[1] / 2, r[0] / 2)), s(reg_upper_gamma(r[1] / 2, r[0] / 2))]
     for r in rows('chisq_R.txt')])

out('beta_mp.txt', '# x p q  I_x(p,q)  1-I_x(p,q) (mpmath betainc, regularized)',
    [[arg(r[0]), arg(r[1]), arg(r[2]), s(ibeta(r[0], r[1], r[2])), s(ibeta_upper(r[0], r[1], r[2]))]
     for r in rows('beta_R.txt')])


def f_upper(f, d1, d2):
    return ibeta(d2 / (d1 * f + d2), d2 / 2, d1 / 2)


out('fdist_mp.txt', '# f df1 df2  P(F>f) = I_{df2/(df1 f+df2)}(df2/2, df1/2)',
    [[arg(r[0]), arg(r[1]), arg(r[2]), s(f_upper(r[0], r[1], r[2]))] for r in rows('fdist_R.txt')])


def bisect(g, start):
    """Root of the decreasing-or-increasing g near start (R's double value):
    bracket start*(1 -+ h), widened until the sign changes, then halved to
    far below 1e-40 relative."""
    h = mp.mpf(10) ** -10
    while True:
        lo, hi = start * (1 - h), start * (1 + h)
        if g(lo) * g(hi) <= 0:
            break
        h *= 10
    glo = g(lo)
    for _ in range(400):
        mid = (lo + hi) / 2
        gm = g(mid)
        if gm * glo <= 0:
            hi = mid
        else:
            lo, glo = mid, gm
        if hi - lo <= abs(mid) * mp.mpf(10) ** -46:
            break
    return (lo + hi) / 2


def chiinv(alpha, df, start):
    return bisect(lambda c: reg_upper_gamma(df / 2, c / 2) - alpha, start)


out('chiinv_mp.txt', '# alpha df  c with P(chi2_df > c) = alpha (findroot on gammainc)',
    [[arg(r[0]), arg(r[1]), s(chiinv(r[0], r[1], r[2]))] for r in rows('chiinv_R.txt')])


def betinv(alpha, p, q, start):
    return bisect(lambda x: ibeta_upper(x, p, q) - alpha, start)


out('betinv_mp.txt', '# alpha p q  x with 1-I_x(p,q) = alpha (findroot on betainc)',
    [[arg(r[0]), arg(r[1]), arg(r[2]), s(betinv(r[0], r[1], r[2], r[3]))] for r in rows('betinv_R.txt')])


def finv(alpha, d1, d2, start):
    return bisect(lambda f: ibeta(d2 / (d1 * f + d2), d2 / 2, d1 / 2) - alpha, start)


out('finv_mp.txt', '# alpha df1 df2  F critical value (findroot on betainc)',
    [[arg(r[0]), arg(r[1]), arg(r[2]), s(finv(r[0], r[1], r[2], r[3]))] for r in rows('finv_R.txt')])


def nct_cdf(t, nu, delta):
    if t < 0:
        return 1 - nct_cdf(-t, nu, -delta)
    x = t * t / (t * t + nu)
    lam = delta * delta / 2
    total = mp.ncdf(-delta)
    if x == 0:
        return total
    acc = mp.mpf(0)
    for j in range(0, 400):
        pj = mp.exp(-lam) * lam ** j / mp.factorial(j)
        qj = delta * mp.exp(-lam) * lam ** j / (mp.sqrt(2) * mp.gamma(j + mp.mpf(3) / 2))
        term = pj * ibeta(x, j + mp.mpf(1) / 2, nu / 2) + qj * ibeta(x, j + 1, nu / 2)
        acc += term
        if j > 10 and abs(term) < mp.mpf(10) ** -48:
            break
    return total + acc / 2


out('nct_mp.txt', '# t df delta  P(T<=t) (Poisson-mixture series in mpmath)',
    [[arg(r[0]), arg(r[1]), arg(r[2]), s(nct_cdf(r[0], r[1], r[2]))] for r in rows('nct_R.txt')])


def ncf_cdf(f, d1, d2, lam):
    y = d1 * f / (d1 * f + d2)
    acc = mp.mpf(0)
    for j in range(0, 1000):
        w = mp.exp(-lam) * lam ** j / mp.factorial(j)
        term = w * ibeta(y, d1 / 2 + j, d2 / 2)
        acc += term
        if j > lam and term < mp.mpf(10) ** -48:
            break
    return acc


out('ncf_mp.txt', '# f df1 df2 lambda  P(F<=f) (Poisson mixture of betainc in mpmath)',
    [[arg(r[0]), arg(r[1]), arg(r[2]), arg(r[3]), s(ncf_cdf(r[0], r[1], r[2], r[3]))] for r in rows('ncf_R.txt')])


def poisson(k, lam):
    k = int(k)
    terms = [mp.exp(-lam) * lam ** i / mp.factorial(i) for i in range(k + 1)]
    return mp.fsum(terms), terms[-1]


out('poisson_mp.txt', '# k lambda  P(X<=k)  P(X=k) (exact sums in mpmath)',
    [[arg(r[0]), arg(r[1])] + [s(v) for v in poisson(r[0], r[1])] for r in rows('poisson_R.txt')])


def bvn(x, y, rho):
    sq = mp.sqrt(1 - rho * rho)
    return mp.quad(lambda t: mp.npdf(t) * mp.ncdf((y - rho * t) / sq), [-mp.inf, -10, -5, 0, x])


out('bivnor_mp.txt', '# x y rho  P(X<=x,Y<=y) (mpmath quad)',
    [[arg(r[0]), arg(r[1]), arg(r[2]), s(bvn(r[0], r[1], r[2]))] for r in rows('bivnor_R.txt')])

out('gamln_mp.txt', '# x  ln Gamma(x) (mpmath loggamma)',
    [[arg(mp.mpf(x)), s(mp.loggamma(mp.mpf(x)))] for x in
     ['0.5', '1', '2', '3.7', '10', '100.5', '0.001', '1e-10', '25.25', '1000']])
