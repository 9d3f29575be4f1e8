# Reference of qp_nnls_against_r.vka: non-negative least squares (R package nnls)
# and the unrestricted fit, whose first coefficient is negative.
library(nnls)
Z <- matrix(c(1, 2, 0.5, 3, 1.5, 2.5, 0.2, 1,
              0.3, 1, 2, 0.7, 1.1, 0.4, 2.2, 1.6,
              2, 0.1, 1.3, 0.9, 0.6, 1.8, 1.2, 0.4,
              1.2, 1.9, 0.8, 2.6, 1.4, 2.1, 0.5, 1.1), 8, 4)
y <- c(3.1, 1.2, 4.0, 2.2, 1.9, 2.8, 3.3, 1.0)
f <- nnls(Z, y)
print(f$x, digits = 10)
cat(sprintf("ssr %.10f\n", f$deviance))
cat(sprintf("objective %.10f\n", f$deviance - sum(y^2)))
print(qr.solve(Z, y), digits = 10)
# The same fit with b1 + b2 + b3 + b4 <= 2 (quadprog, b >= 0 as constraints).
library(quadprog)
A <- cbind(-rep(1, 4), diag(4)); b0 <- c(-2, rep(0, 4))
s <- solve.QP(crossprod(Z), drop(crossprod(Z, y)), A, b0)
print(s$solution, digits = 10)
cat(sprintf("ssr %.10f\n", sum((y - Z %*% s$solution)^2)))
print(s$Lagrangian, digits = 10)
