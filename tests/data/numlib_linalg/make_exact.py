#!/usr/bin/env python3
# Exact rational reference solutions for the linear-algebra tests.
# Run: python3 make_exact.py > exact_systems.txt
from fractions import Fraction as F
from decimal import Decimal, getcontext

getcontext().prec = 45


def dec(q):
    q = F(q)
    return format(Decimal(q.numerator) / Decimal(q.denominator), '.40e')


def solve(a, b):
    n = len(a)
    m = [row[:] + [bb] for row, bb in zip(a, b)]
    for k in range(n):
        p = next(i for i in range(k, n) if m[i][k] != 0)
        m[k], m[p] = m[p], m[k]
        for i in range(n):
            if i != k and m[i][k] != 0:
                f = m[i][k] / m[k][k]
                m[i] = [x - f * y for x, y in zip(m[i], m[k])]
    return [m[i][n] / m[i][i] for i in range(n)]


def inverse(a):
    n = len(a)
    cols = [solve(a, [F(int(i == j)) for i in range(n)]) for j in range(n)]
    return [[cols[j][i] for j in range(n)] for i in range(n)]


def det(a):
    n = len(a)
    m = [r[:] for r in a]
    d = F(1)
    for k in range(n):
        p = next((i for i in range(k, n) if m[i][k] != 0), None)
        if p is None:
            return F(0)
        if p != k:
            m[k], m[p] = m[p], m[k]
            d = -d
        d *= m[k][k]
        for i in range(k + 1, n):
            f = m[i][k] / m[k][k]
            m[i] = [x - f * y for x, y in zip(m[i], m[k])]
    return d


def colmajor(a):
    return [a[i][j] for j in range(len(a[0])) for i in range(len(a))]


def emit(key, vals):
    print(key, ' '.join(dec(v) for v in vals))


def square_case(kind, name, a, b):
    n = len(a)
    print('case', kind, name, n)
    emit('a', colmajor(a))
    emit('b', b)
    emit('x', solve(a, b))
    emit('inv', colmajor(inverse(a)))
    emit('det', [det(a)])
    print('end')


def ls_case(name, x, y):
    m, k = len(x), len(x[0])
    xtx = [[sum(x[r][i] * x[r][j] for r in range(m)) for j in range(k)] for i in range(k)]
    xty = [sum(x[r][i] * y[r] for r in range(m)) for i in range(k)]
    beta = solve(xtx, xty)
    res = [y[r] - sum(x[r][i] * beta[i] for i in range(k)) for r in range(m)]
    print('case ls', name, m, k)
    emit('x', colmajor(x))
    emit('y', y)
    emit('beta', beta)
    emit('cov', colmajor(inverse(xtx)))
    emit('resid', res)
    emit('sse', [sum(r * r for r in res)])
    print('end')


I = lambda v: [[F(e) for e in row] for row in v]

# Symmetric positive definite systems.
square_case('spd', 'small3', I([[4, 2, 2], [2, 5, 3], [2, 3, 6]]), I([[1, 2, 3]])[0])
hilb = [[F(1, i + j + 1) for j in range(5)] for i in range(5)]
square_case('spd', 'hilbert5', hilb, [F(1)] * 5)
mm = I([[3, 1, 4, 1, 5, 9], [2, 6, 5, 3, 5, 8], [9, 7, 9, 3, 2, 3], [8, 4, 6, 2, 6, 4],
        [3, 3, 8, 3, 2, 7], [9, 5, 0, 2, 8, 8]])
spd6 = [[sum(mm[r][i] * mm[r][j] for r in range(6)) + (1 if i == j else 0) for j in range(6)]
        for i in range(6)]
square_case('spd', 'gram6', spd6, I([[1, -1, 2, -2, 3, -3]])[0])

# General square systems.
square_case('gen', 'perm2', I([[0, 1], [1, 0]]), I([[2, 3]])[0])
square_case('gen', 'nonsym4', I([[2, -1, 0, 3], [1, 4, -2, 1], [0, 5, 1, -1], [7, 1, 2, 2]]),
            I([[1, 0, -1, 2]])[0])
square_case('gen', 'frac3', [[F(1, 3), F(2, 7), F(-1, 5)], [F(4, 9), F(-3, 11), F(1, 2)],
                             [F(5, 13), F(1, 17), F(2, 3)]], [F(1), F(1, 2), F(1, 3)])

# Least squares problems.
xs = [F(t) for t in range(1, 9)]
ls_case('quadratic8', [[F(1), t, t * t] for t in xs],
        I([[3, 5, 4, 9, 12, 11, 16, 22]])[0])
ls_case('mixed10', [[F(1), F(t), F((t * 7) % 5), F((t * t) % 7, 3)] for t in range(10)],
        [F(2 * t + (t % 3), 2) for t in range(10)])
