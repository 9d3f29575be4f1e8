# Reference values of longley_fls.vka: flexible least squares of Employed on
# GNP / 100 and a constant (R's longley data, 1947-1962), solved directly
# from the normal equations of the cost sum (y_t - x_t'b_t)^2 +
# mu sum |b_{t+1} - b_t|^2, mu = delta / (1 - delta): a block-tridiagonal
# system of order N K. The matrix average (X'X)^-1 sum x_t x_t' b_t equals
# the least-squares estimate.
d <- longley; y <- d$Employed; X <- cbind(d$GNP / 100, 1); n <- nrow(X); K <- ncol(X)
for (delta in c(.5, .999)) {
mu <- delta / (1 - delta)
Xb <- matrix(0, n, n * K); for (t in 1:n) Xb[t, ((t - 1) * K + 1):(t * K)] <- X[t, ]
D <- diff(diag(n)); DD <- kronecker(crossprod(D), diag(K))
b <- solve(crossprod(Xb) + mu * DD, crossprod(Xb, y))
B <- matrix(b, n, K, byrow = TRUE)
fit <- rowSums(X * B); rm <- sum((y - fit)^2); rd <- sum(diff(B)^2)
cat("delta", delta, "rM2", format(rm, digits = 7), "rD2", format(rd, digits = 7),
    "cost", format(rm + mu * rd, digits = 7), "R2", format(1 - rm / sum((y - mean(y))^2), digits = 7), "\n")
cat(" path of GNP:", format(B[c(1, 2, n), 1], digits = 7), " constant:", format(B[c(1, 2, n), 2], digits = 7), "\n")
cat(" averaged:", format(solve(crossprod(X), crossprod(X, fit)), digits = 10), " OLS:", format(coef(lm(y ~ 0 + X)), digits = 10), "\n")
}
# delta 0.5 rM2 0.05730048 rD2 0.4290659 cost 0.4863664 R2 0.9996903
#  path of GNP: 4.721791 4.594959 3.899705  constant: 49.20623 49.15209 48.91935
#  averaged:  3.475229435 51.843589782  OLS:  3.475229435 51.843589782
# delta 0.999 rM2 5.664376 rD2 0.0001781789 cost 5.842376 R2 0.9693832
#  path of GNP: 3.493328 3.492487 3.476785  constant: 51.77982 51.77946 51.77790
#  averaged:  3.475229435 51.843589782  OLS:  3.475229435 51.843589782
