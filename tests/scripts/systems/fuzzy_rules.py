# Independent computation of the fuzzy indexes of fuzzy_rules.vka.
# Run: python3 fuzzy_rules.py
import statistics

RU = [[1, 1, 2, 2, 3], [1, 2, 2, 3, 4], [2, 2, 3, 4, 4], [2, 3, 4, 4, 5], [3, 4, 4, 5, 5]]
DG = [[1, 1, 1, 1, 1], [1, 1, 1, 1, 1], [1, 1, .5, 1, 1], [1, 0, 1, 1, 1], [1, 1, 1, 1, 1]]
W = [0, .25, .5, .75, 1]
X1 = [-2.5, -1.5, -0.5, 0.0, 0.25, 1.0, 1.5, 2.0, -1.0, 0.6]
X2 = [-2.2, -0.5, 0.0, 0.0, -0.75, 1.0, -1.0, 2.5, 1.5, 0.3]


def member(o):
    """Memberships of sets 1..5 (index 0..4) and the active pair (1-based)."""
    mu = [0.0] * 5
    for c in range(5):  # triangles centred at c - 2
        mu[c] = max(0.0, 1 - abs(o - (c - 2)))
    if o <= -2: mu[0] = 1.0
    if o >= 2: mu[4] = 1.0
    lower = 4 if o >= 1 else 3 if o >= 0 else 1 if o <= -1 else 2
    return mu, lower


def index(o1, o2):
    a, l1 = member(o1)
    b, l2 = member(o2)
    rules = [(l1, l2), (l1 + 1, l2), (l1, l2 + 1), (l1 + 1, l2 + 1)]
    k = [RU[q - 1][p - 1] for p, q in rules]
    s = [min(a[p - 1], b[q - 1]) * DG[q - 1][p - 1] for p, q in rules]
    for r in range(1, 4):  # the strongest rule of each output set
        for e in range(r):
            if k[e] == k[r]:
                if s[e] >= s[r]: s[r] = 0
                else: s[e] = 0
    return sum(si * W[ki - 1] for si, ki in zip(s, k)) / sum(s)


print("NOSTANDARD:", [round(index(x, y), 6) for x, y in zip(X1, X2)])
# RMA=3 about the median, observation 6 skipped.
x1 = X1[:5] + X1[6:]
x2 = X2[:5] + X2[6:]
def scaled(col, t):
    w = col[t - 2:t + 1]
    return (col[t] - statistics.median(w)) / statistics.stdev(w)
print("RMA=3 MEDIAN:", [round(index(scaled(x1, t), scaled(x2, t)), 6) for t in range(2, 9)])
# NOSTANDARD: [0.0, 0.125, 0.333333, 0.5, 0.4, 0.75, 0.625, 1.0, 0.75, 0.6875]
# RMA=3 MEDIAN: [0.75, 0.697822, 0.322607, 0.634729, 0.888675, 0.25, 0.25]
