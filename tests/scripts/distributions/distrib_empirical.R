# Reference values of distrib_empirical.vka: the empirical distribution of
# the sample (R's ecdf, with the share of each value as its mass) and its
# smoothing by a normal kernel with bw.nrd0's bandwidth, evaluated at the
# sample values themselves.
x <- c(2.1, 3.5, 3.5, 4.2, 6.8, 7.1, 9.9, 12.5)
print(ecdf(x)(x))                    # 0.125 0.375 0.375 0.5 0.625 0.75 0.875 1
h <- bw.nrd0(x)                      # 1.905408811
f <- function(v) mean(dnorm((v - x) / h)) / h
G <- function(v) mean(pnorm((v - x) / h))
print(signif(sapply(x, f), 7))
# 0.08248256 0.10711420 0.10711420 0.10819310 0.08253375 0.07922342 0.05283519 0.03726052
print(signif(sapply(x, G), 7))
# 0.1386099 0.2746104 0.2746104 0.3503823 0.6018001 0.6260632 0.8076606 0.9262632
