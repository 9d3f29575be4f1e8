# Reference values of twosls_after_probit.vka: two-stage least squares by hand
# on the PSI grade data (the 32 rows of the script).
d <- read.table(text = "
2.66 20 0 0
2.89 22 0 0
3.28 24 0 0
2.92 12 0 0
4 21 0 1
2.86 17 0 0
2.76 17 0 0
2.87 21 0 0
3.03 25 0 0
3.92 29 0 1
2.63 20 0 0
3.32 23 0 0
3.57 23 0 0
3.26 25 0 1
3.53 26 0 0
2.74 19 0 0
2.75 25 0 0
2.83 19 0 0
3.12 23 1 0
3.16 25 1 1
2.06 22 1 0
3.62 28 1 1
2.89 14 1 0
3.51 26 1 0
3.54 24 1 1
2.83 27 1 1
3.39 17 1 1
2.67 24 1 0
3.65 21 1 1
4 23 1 1
3.1 21 1 0
2.39 19 1 1", col.names = c("GPA", "TUCE", "PSI", "GRADE"))
X <- cbind(d$TUCE, d$PSI, 1); Z <- cbind(d$TUCE, d$PSI, d$GRADE, 1); y <- d$GPA
Xh <- Z %*% solve(crossprod(Z), crossprod(Z, X))
b <- solve(crossprod(Xh), crossprod(Xh, y))
e <- y - X %*% b; s2 <- sum(e^2) / (nrow(X) - ncol(X))
cat("2SLS coefficients", signif(b, 7), "\n")
cat("standard errors", signif(sqrt(diag(s2 * solve(crossprod(Xh)))), 7), "SSE", signif(sum(e^2), 7), "\n")
