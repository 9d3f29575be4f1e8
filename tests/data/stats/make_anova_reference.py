# Exact sums of squares of the analysis-of-variance accuracy test, in the
# manner of NIST's SmLs problems: nine groups, values base + 1.3 ... 1.6 with
# base 0, 1e6 and 1e12, and 27, 207 or 2007 observations.  Each group i
# holds its level m_i (1.4, 1.3, 1.5, 1.3, ...) plus -0.1, 0, +0.1 in turn.
# The reference is exact rational arithmetic on the data as each build holds
# it: binary64 rounds every value to the nearest double (column dp), binary128
# keeps the decimals to far below its precision (column qp).
#   python3 make_anova_reference.py > anova_reference.txt
from decimal import Decimal, getcontext
from fractions import Fraction as Fr

getcontext().prec = 40

LEVELS = ['1.4', '1.3', '1.5', '1.3', '1.5', '1.3', '1.5', '1.3', '1.5']
OFFSETS = ['-0.1', '0', '0.1']


def data(base, per_group):
    groups = []
    for m in LEVELS:
        groups.append([Fr(base) + Fr(m) + Fr(OFFSETS[j % 3]) for j in range(per_group)])
    return groups


def sums(groups):
    T = sum(len(g) for g in groups)
    M = sum(sum(g) for g in groups) / T
    ssb = sum(len(g) * (sum(g) / len(g) - M) ** 2 for g in groups)
    ssw = sum(sum((x - sum(g) / len(g)) ** 2 for x in g) for g in groups)
    return ssb, ssw


def rounded(groups):
    return [[Fr(float(x)) for x in g] for g in groups]


print('# base per_group  SSB(dp) SSW(dp)  SSB(qp) SSW(qp)   (make_anova_reference.py)')
for base in ['0', '1000000', '1000000000000']:
    for per_group in [3, 23, 223]:
        g = data(base, per_group)
        b64, w64 = sums(rounded(g))
        bq, wq = sums(g)
        print(base, per_group,
              *[str(Decimal(v.numerator) / Decimal(v.denominator)) for v in (b64, w64, bq, wq)])
