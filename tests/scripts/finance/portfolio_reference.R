# Reference values of portfolio_statistics_and_frontier.vka, computed
# directly: Rscript portfolio_reference.R
p <- data.frame(A = c(10.0, 10.5, 10.2, 11.0, 11.4, 11.1, 11.9, 12.3),
                B = c(20.0, 19.6, 20.4, 21.0, 20.7, 21.5, 22.1, 21.8),
                C = c(50.0, 51.0, 52.5, 51.8, 53.0, 54.2, 53.6, 55.1),
                M = c(100, 102, 101, 104, 106, 105, 108, 110))
r <- as.data.frame(lapply(p, function(x) 100 * (x[-1] / x[-length(x)] - 1)))
rf <- 0.2
mu <- colMeans(r[, 1:3]); s <- sapply(r, sd)
beta <- sapply(r[, 1:3], function(x) cov(x, r$M) / var(r$M))
alpha <- mu - beta * mean(r$M)
S <- cov(r[, 1:3]); Si <- solve(S); one <- rep(1, 3)
u <- Si %*% one; v <- Si %*% mu
C <- sum(u); A <- sum(v); B <- sum(mu * v); D <- B * C - A^2
w <- rep(1 / 3, 3)
options(digits = 6)
print(rbind(mean = colMeans(r), sd = s))
print(rbind(sharpe = (mu - rf) / s[1:3], beta = beta, alpha = alpha))
print(cov(r))
cat("minvar weights", u / C, "mean", A / C, "var", 1 / C, "\n")
cat("tangency weights", v / A, "mean", B / A, "var", 1 / C + (C / D) * (B / A - A / C)^2, "\n")
cat("zero-return weights", (B * u - A * v) / D, "var", 1 / C + (C / D) * (A / C)^2, "\n")
ww <- c(0.25, 0.25, 0.5)
cat("weights 1 1 2 mean", sum(ww * mu), "var", t(ww) %*% S %*% ww, "\n")
mv <- sweep(as.matrix(p[-1, 1:3]), 2, c(1, 1, 2), "*"); mv <- mv / rowSums(mv)
wm <- colMeans(mv)
cat("market-value weights", wm, "mean", sum(wm * mu), "var", t(wm) %*% S %*% wm, "\n")
cat("equal weights mean", sum(w * mu), "var", t(w) %*% S %*% w, "\n")
# Output:
#            A       B       C       M
# mean 3.07990 1.27031 1.41144 1.38265
# sd   4.31409 2.72709 1.82726 1.66246
#                A         B         C
# sharpe  0.667558  0.392475  0.662983
# beta    2.567810 -0.753437 -0.733670
# alpha  -0.470490  2.312058  2.425853
#          A        B        C        M
# A 18.61137 -4.29930 -5.89944  7.09680
# B -4.29930  7.43701 -1.65248 -2.08232
# C -5.89944 -1.65248  3.33888 -2.02768
# M  7.09680 -2.08232 -2.02768  2.76376
# minvar weights 0.225081 0.249114 0.525805 mean 1.75182 var 0.0160911
# tangency weights 0.2256 0.248779 0.525621 mean 1.75274 var 0.0160995
# zero-return weights -0.770539 0.891588 0.87895 var 30.8497
# weights 1 1 2 mean 1.79328 var 0.0373501
# market-value weights 0.0809452 0.151949 0.767105 mean 1.52505 var 1.0348
# equal weights mean 1.92055 var 0.631645
