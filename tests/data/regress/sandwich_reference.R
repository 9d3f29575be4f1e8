# Reference standard errors of hetcov_autcov_standard_errors.vka, computed once:
#   Rscript tests/data/regress/sandwich_reference.R
# Longley (NIST StRD): y on x4, x6 and a constant. HC0 (White) and Newey-West
# with Bartlett weights 1 - l/(L+1), L = 2, no small-sample adjustment.
d <- read.table("/usr/share/gretl/data/nist/Longley.dat", skip = 60)
y <- d[, 1]
X <- cbind(d[, 5], d[, 7], 1)
b <- solve(crossprod(X), crossprod(X, y))
e <- as.vector(y - X %*% b)
B <- solve(crossprod(X))
meat0 <- crossprod(X * e)
hc0 <- B %*% meat0 %*% B
n <- nrow(X)
L <- 2
meat <- meat0
for (l in 1:L) {
  w <- 1 - l / (L + 1)
  G <- t(X[(l + 1):n, ] * e[(l + 1):n]) %*% (X[1:(n - l), ] * e[1:(n - l)])
  meat <- meat + w * (G + t(G))
}
nw <- B %*% meat %*% B
options(digits = 15)
print(sqrt(diag(hc0)))
print(sqrt(diag(nw)))
